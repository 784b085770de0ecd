#pragma once

#include <string>

namespace morvo::sound {

// The sound step: plays `fileName` through the card named by BLASTER.
void playWav(const std::string& fileName);

// Gives the sound subsystem's program-wide records their start values.
void resetSoundState();

}  // namespace morvo::sound
