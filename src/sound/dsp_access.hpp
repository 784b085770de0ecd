#pragma once

#include <cstdint>

namespace morvo::sound {

// Resets the DSP at `portBase`: true when it answered AAh within a second.
bool resetDsp();

// Hands the DSP the low 8 bits of `value` once it can take a byte. A DSP
// that keeps its write port busy beyond the card wait limit ends the program
// with "SoundBlaster Card Would Not Take A Command!".
void writeDsp(int16_t value);

inline constexpr const char* kDspBusyMessage = "SoundBlaster Card Would Not Take A Command!";

}  // namespace morvo::sound
