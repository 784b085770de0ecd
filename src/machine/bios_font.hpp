#pragma once

#include <cstdint>
#include <span>

namespace morvo::machine {

// The video BIOS's character sets in code page 437 order: one byte per glyph
// row, the leftmost pixel in bit 7.
std::span<const uint8_t, 8> glyph8x8(uint8_t code);
std::span<const uint8_t, 16> glyph8x16(uint8_t code);

}  // namespace morvo::machine
