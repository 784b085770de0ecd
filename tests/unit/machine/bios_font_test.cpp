#include "machine/bios_font.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvo::machine {
namespace {

template <std::size_t N>
std::vector<uint8_t> rows(std::span<const uint8_t, N> glyph) {
  return {glyph.begin(), glyph.end()};
}

TEST(BiosFont, KnownGlyphRows) {
  EXPECT_EQ(rows(glyph8x8('A')),
            (std::vector<uint8_t>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
  EXPECT_EQ(rows(glyph8x8('e')),
            (std::vector<uint8_t>{0x00, 0x00, 0x78, 0xCC, 0xFC, 0xC0, 0x78, 0x00}));
  EXPECT_EQ(rows(glyph8x16('A')),
            (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6,
                                  0xC6, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(rows(glyph8x8(' ')), std::vector<uint8_t>(8, 0));
}

// The 8x16 glyphs where the console fonts the set is built from disagree
// with each other, as measured on a reference VGA BIOS.
TEST(BiosFont, Glyphs8x16WhereTheConsoleFontsDiffer) {
  struct Case {
    uint8_t code;
    std::vector<uint8_t> rows;
  };
  const Case cases[] = {
      {'-', {0, 0, 0, 0, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}},
      {'0', {0, 0, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB, 0xC3, 0xC3, 0x66, 0x3C, 0, 0, 0, 0}},
      {'@', {0, 0, 0, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C, 0, 0, 0, 0}},
      // A broken bar.
      {'|', {0, 0, 0x18, 0x18, 0x18, 0x18, 0, 0x18, 0x18, 0x18, 0x18, 0x18, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows(glyph8x16(c.code)), c.rows) << c.code;
}

TEST(BiosFont, CodePage437UpperHalf) {
  // The full block and the box-drawing corner of code page 437.
  EXPECT_EQ(rows(glyph8x8(0xDB)), std::vector<uint8_t>(8, 0xFF));
  EXPECT_EQ(rows(glyph8x16(0xDB)), std::vector<uint8_t>(16, 0xFF));
  // The single-line top-left corner.
  EXPECT_EQ(rows(glyph8x16(0xDA)), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x1F, 0x18, 0x18,
                                                         0x18, 0x18, 0x18, 0x18, 0x18, 0x18}));
  EXPECT_EQ(rows(glyph8x8(0xDA)), (std::vector<uint8_t>{0, 0, 0, 0, 0x1F, 0x18, 0x18, 0x18}));
}

}  // namespace
}  // namespace morvo::machine
