#pragma once

#include "app/text_line.hpp"

namespace morvo::app {

// Types `line` one character per step, the newest character in the lead
// colour, the one behind it in the middle colour, the rest in the final one.
void typeText(const TextLine& line);

}  // namespace morvo::app
