#include "machine/default_palette.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

TEST(DefaultPalette, StandardColours) {
  const Rgb6 expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  const Palette p256 = defaultPalette256();
  const Palette p16 = defaultPalette16();
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(p256[i], expected[i]) << i;
    EXPECT_EQ(p16[i], expected[i]) << i;
  }
}

TEST(DefaultPalette, GreyRampAndBlackTail) {
  const uint8_t ramp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  const Palette p = defaultPalette256();
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(p[16 + i], (Rgb6{ramp[i], ramp[i], ramp[i]}));
  for (std::size_t i = 248; i < 256; ++i) EXPECT_EQ(p[i], (Rgb6{0, 0, 0}));
}

TEST(DefaultPalette, HueRings) {
  struct Ring {
    std::size_t first;
    uint8_t level[5];
  };
  const Ring rings[] = {
      {32, {0x00, 0x10, 0x1F, 0x2F, 0x3F}},  {56, {0x1F, 0x27, 0x2F, 0x37, 0x3F}},
      {80, {0x2D, 0x31, 0x36, 0x3A, 0x3F}},  {104, {0x00, 0x07, 0x0E, 0x15, 0x1C}},
      {128, {0x0E, 0x11, 0x15, 0x18, 0x1C}}, {152, {0x14, 0x16, 0x18, 0x1A, 0x1C}},
      {176, {0x00, 0x04, 0x08, 0x0C, 0x10}}, {200, {0x08, 0x0A, 0x0C, 0x0E, 0x10}},
      {224, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}}};
  // Level indices of (red, green, blue) around the ring.
  const int walk[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                           {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                           {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                           {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  const Palette p = defaultPalette256();
  for (const Ring& ring : rings) {
    for (std::size_t hue = 0; hue < 24; ++hue) {
      const Rgb6 want{ring.level[walk[hue][0]], ring.level[walk[hue][1]], ring.level[walk[hue][2]]};
      EXPECT_EQ(p[ring.first + hue], want) << "entry " << ring.first + hue;
    }
  }
}

}  // namespace
}  // namespace morvo::machine
