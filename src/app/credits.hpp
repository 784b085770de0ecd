#pragma once

#include <array>

#include "app/text_line.hpp"

namespace morvo::app {

const std::array<TextLine, 2>& creditLines();

// Types the credits in 640x480, waits for a key and ends the program.
[[noreturn]] void showCredits();

}  // namespace morvo::app
