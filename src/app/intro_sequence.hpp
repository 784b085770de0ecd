#pragma once

#include <array>

#include "app/text_line.hpp"

namespace morvo::app {

struct OpeningLine {
  TextLine line;
  float pause_s = 0;  // 0: go on at once
};

const std::array<OpeningLine, 5>& openingLines();

inline constexpr const char* kSoundFile = "brox.wav";
inline constexpr float kPictureHold_s = 6.0f;

// The program's main flow: the opening lines, the sound, the picture, the
// hold, the melt and the credits. Never returns.
[[noreturn]] void IntroSequence();

}  // namespace morvo::app
