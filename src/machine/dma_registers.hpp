#pragma once

#include <array>
#include <cstdint>

namespace morvo::machine::dma_registers {

// Register numbers as the first controller decodes its ports; the second
// has the same registers on every second port.
inline constexpr int kStatusOrCommand = 0x08;
inline constexpr int kSingleMask = 0x0A;
inline constexpr int kMode = 0x0B;
inline constexpr int kClearFlipFlop = 0x0C;
inline constexpr int kMasterClear = 0x0D;
inline constexpr int kClearAllMasks = 0x0E;
inline constexpr int kWriteAllMasks = 0x0F;

// The page register of each of the eight channels, as the AT wires them.
inline constexpr std::array<uint16_t, 8> kPagePortOf = {0x87, 0x83, 0x81, 0x82,
                                                        0x8F, 0x8B, 0x89, 0x8A};

}  // namespace morvo::machine::dma_registers
