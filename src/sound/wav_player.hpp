#pragma once

#include <string>

#include "sound/sound_state.hpp"

namespace morvo::sound {

inline constexpr const char* kBadDmaChannelMessage = "Bad DMA Channel specified!";
inline constexpr const char* kNoPortBaseMessage = "No Port Base Address Given!";
inline constexpr const char* kNoBlasterMessage = "No BLASTER Environment Variable Set!";
inline constexpr const char* kNoResetMessage = "SoundBlaster Card Would Not Reset!";
inline constexpr const char* kBadWaveMessage = "Bad Wave File Format";

// The largest block handed to one DMA transfer.
inline constexpr int16_t maxBlockBytes = 7053;

// Plays `fileName` through the card named by BLASTER, block after block, and
// returns when the last block has played and the speaker is off. Every
// failure prints its message and ends the program.
void playWav(const std::string& fileName);

}  // namespace morvo::sound
