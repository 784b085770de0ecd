#include "machine/default_palette.hpp"

#include <cstddef>

namespace morvo::machine {

namespace {

// Each component of a standard colour is 0, 21 or 42 plus 21 for bright
// colours, except that colour 6 is brown (its green halved).
Rgb6 computeStandard(std::size_t index) {
  const int high = index & 8 ? 21 : 0;
  auto level = [&](std::size_t bit) { return static_cast<uint8_t>((index & bit ? 42 : 0) + high); };
  Rgb6 c{level(4), level(2), level(1)};
  if (index == 6) c.g = 21;
  return c;
}

constexpr std::array<uint8_t, 16> kGreyRamp = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// The five levels of each ring: three intensities (the maximum 3Fh, 1Ch or
// 10h), each at three saturations.
constexpr std::array<std::array<uint8_t, 5>, 9> kRingLevels = {{
    {0x00, 0x10, 0x1F, 0x2F, 0x3F},
    {0x1F, 0x27, 0x2F, 0x37, 0x3F},
    {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C},
    {0x0E, 0x11, 0x15, 0x18, 0x1C},
    {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10},
    {0x08, 0x0A, 0x0C, 0x0E, 0x10},
    {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
}};

// A ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue in
// 24 hues. Each component follows the same shape, a third of the ring apart:
// it ramps up over four hues, holds full for eight, ramps down over four and
// stays off for eight.
std::size_t componentLevel(int q) {
  q = ((q % 24) + 24) % 24;
  if (q <= 4) return static_cast<std::size_t>(q);
  if (q <= 12) return 4;
  if (q <= 16) return static_cast<std::size_t>(16 - q);
  return 0;
}

Rgb6 ringEntry(const std::array<uint8_t, 5>& level, int hue) {
  return Rgb6{level[componentLevel(hue)], level[componentLevel(hue - 8)],
              level[componentLevel(hue - 16)]};
}

}  // namespace

Palette defaultPalette256() {
  Palette p{};
  for (std::size_t i = 0; i < 16; ++i) p[i] = computeStandard(i);
  for (std::size_t i = 0; i < 16; ++i) p[16 + i] = Rgb6{kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  for (std::size_t ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      p[32 + ring * 24 + static_cast<std::size_t>(hue)] = ringEntry(kRingLevels[ring], hue);
    }
  }
  return p;  // 248..255 stay black
}

Palette defaultPalette16() {
  Palette p{};
  for (std::size_t i = 0; i < 16; ++i) p[i] = computeStandard(i);
  return p;
}

}  // namespace morvo::machine
