#pragma once

#include <string>

namespace morvo::sound {

// Reads the RIFF/WAVE header of `fileName` in its one expected layout
// (format chunk, an optional 4-byte fact chunk, data chunk) into
// `soundState.header`, and sets `valid` when the file is one the player
// takes: RIFF, WAVE, "fmt ", "data" and 8 bits a sample. The fields are
// filled whatever the outcome; `valid` is left alone when a test fails.
void readWavHeader(const std::string& fileName);

}  // namespace morvo::sound
