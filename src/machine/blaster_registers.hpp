#pragma once

#include <cstdint>

namespace morvo::machine::blaster_registers {

// Port offsets from the card's base.
inline constexpr uint16_t kMixerIndex = 0x04;
inline constexpr uint16_t kMixerData = 0x05;
inline constexpr uint16_t kReset = 0x06;
inline constexpr uint16_t kReadData = 0x0A;
inline constexpr uint16_t kWrite = 0x0C;
inline constexpr uint16_t kReadStatus = 0x0E;

// DSP commands.
inline constexpr uint8_t kSetTimeConstant = 0x40;
inline constexpr uint8_t kSingleCycleOutput = 0x14;
inline constexpr uint8_t kSetHighSpeedBlockSize = 0x48;
inline constexpr uint8_t kHighSpeedSingleCycleOutput = 0x91;
inline constexpr uint8_t kSpeakerOn = 0xD1;
inline constexpr uint8_t kSpeakerOff = 0xD3;

// Mixer registers.
inline constexpr uint8_t kMixerReset = 0x00;
inline constexpr uint8_t kMixerOutput = 0x0E;
inline constexpr uint8_t kMixerOutputStereo = 0x02;
inline constexpr uint8_t kMixerMasterVolume = 0x22;

}  // namespace morvo::machine::blaster_registers
