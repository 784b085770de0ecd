#pragma once

#include <cstdint>

namespace morvo::sound {

// Where the card sits, from the BLASTER variable.
struct BlasterSettings {
  int16_t portBase = 0;
  int16_t dmaChannel = 0;
};

// What the sound file's header says about its samples.
struct WavHeader {
  int16_t channels = 0;
  int32_t sampleRate = 0;
  int32_t byteRate = 0;
  int32_t dataLength = 0;
  int16_t dataPosition = 0;  // offset of the first sample byte
  bool valid = false;
};

// The sound step's program-wide records.
struct SoundState {
  BlasterSettings blaster;
  WavHeader header;
};

extern SoundState soundState;

// A run starts from fresh records.
void resetSoundState();

}  // namespace morvo::sound
