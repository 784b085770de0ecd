#pragma once

#include <cstdint>
#include <string>

namespace morvo::app {

// One line for the typewriter: where it stands on the text grid, how fast it
// is typed and the three colours of its trail.
struct TextLine {
  std::string text;
  float column = 1;
  float row = 1;
  double charDelay = 0;
  int16_t leadColour = 0;
  int16_t middleColour = 0;
  int16_t finalColour = 0;
};

}  // namespace morvo::app
