#pragma once

#include <string_view>
#include <vector>

#include "machine/keyboard.hpp"

namespace morvo::host {

// The characters of a piece of typed text (UTF-8), in code page 437, as the
// keyboard BIOS stores them. Characters that the code page has no place for
// are left out.
std::vector<machine::Keystroke> keystrokesForText(std::string_view utf8);

}  // namespace morvo::host
