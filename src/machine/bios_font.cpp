#include "machine/bios_font.hpp"

#include <array>
#include <cstddef>

namespace morvo::machine {

namespace fontdata {
// Checked at build time: PSF1 fonts of at least 256 glyphs of their height.
extern const unsigned char psf_iso01a_8x8[];
extern const unsigned char psf_cp865_8x8[];
extern const unsigned char psf_iso01a_8x16[];
extern const unsigned char psf_default8x16[];
}  // namespace fontdata

namespace {

// A PSF1 font: 2 magic bytes, mode, glyph height, then 256 (or 512) glyphs.
constexpr std::size_t kPsfHeader = 4;

// `sourceOf` names the PSF font that holds the BIOS's glyph for a code.
template <std::size_t Height, typename SourceOf>
std::array<uint8_t, 256 * Height> loadFont(SourceOf sourceOf) {
  std::array<uint8_t, 256 * Height> glyphs{};
  for (std::size_t code = 0; code < 256; ++code) {
    const unsigned char* source = sourceOf(code);
    for (std::size_t row = 0; row < Height; ++row) {
      glyphs[code * Height + row] = source[kPsfHeader + code * Height + row];
    }
  }
  return glyphs;
}

// The 8x8 set: the lower half's glyphs are the IBM BIOS's byte for byte in
// iso01a; cp865 is the closest code page 437 upper half.
const std::array<uint8_t, 256 * 8>& font8x8() {
  static const auto font = loadFont<8>([](std::size_t code) {
    return code < 0x80 ? fontdata::psf_iso01a_8x8 : fontdata::psf_cp865_8x8;
  });
  return font;
}

// The 8x16 set: iso01a has the BIOS's lower half except its solid '|', where
// the BIOS draws a broken bar; default8x16 has that bar and the code page 437
// upper half, but a shorter '-' and other shapes of '0' and '@'.
const std::array<uint8_t, 256 * 16>& font8x16() {
  static const auto font = loadFont<16>([](std::size_t code) {
    return code < 0x80 && code != '|' ? fontdata::psf_iso01a_8x16 : fontdata::psf_default8x16;
  });
  return font;
}

}  // namespace

std::span<const uint8_t, 8> glyph8x8(uint8_t code) {
  return std::span<const uint8_t, 8>(font8x8().data() + code * 8, 8);
}

std::span<const uint8_t, 16> glyph8x16(uint8_t code) {
  return std::span<const uint8_t, 16>(font8x16().data() + code * 16, 16);
}

}  // namespace morvo::machine
