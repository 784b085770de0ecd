#include "app/typewriter.hpp"

#include "platform/display.hpp"
#include "platform/numbers.hpp"
#include "platform/strings.hpp"
#include "platform/timed_waits.hpp"

namespace morvo::app {

using namespace platform;

namespace {

void printPrefix(const TextLine& line, int16_t colour, int16_t characters) {
  setTextColour(colour);
  placeCursor(toInteger16(line.row), toInteger16(line.column));
  printText(leftPart(line.text, characters), true);
}

}  // namespace

void typeText(const TextLine& line) {
  const int16_t n = lengthOf(line.text);
  for (int16_t i = 1; i < n + 3; ++i) {
    if (i >= 3) printPrefix(line, line.leadColour, static_cast<int16_t>(i - 2));
    if (i >= 4) printPrefix(line, line.middleColour, static_cast<int16_t>(i - 3));
    if (i >= 5) printPrefix(line, line.finalColour, static_cast<int16_t>(i - 4));
    waitSeconds(line.charDelay);
  }
  placeCursor(toInteger16(line.row), toInteger16(line.column));
  setTextColour(line.finalColour);
  printText(line.text, true);
}

}  // namespace morvo::app
