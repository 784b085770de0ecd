#pragma once

#include <array>
#include <cstdint>

namespace morvo::app {

inline constexpr int16_t kMeltSteps = 3000;

// Receives each saved 49x49 block; one buffer serves every step.
using BlockBuffer = std::array<uint16_t, 3001>;
BlockBuffer& blockBuffer();

// Runs the melt's steps, then the credits; ends the program on Escape.
[[noreturn]] void meltPicture();

}  // namespace morvo::app
