#pragma once

#include <array>
#include <cstdint>

namespace morvo::machine {

// A DAC entry: red, green, blue, 6 bits each.
struct Rgb6 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

// The palette that mode 13h loads: standard colours, grey ramp, nine hue
// rings, black.
Palette defaultPalette256();
// The palette of the 16-colour modes: the standard colours on 0 to 15.
Palette defaultPalette16();

}  // namespace morvo::machine
