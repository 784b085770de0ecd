#include "app/melt.hpp"

#include "app/credits.hpp"
#include "app/random_source.hpp"
#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/numbers.hpp"
#include "platform/program.hpp"
#include "platform/trace.hpp"

namespace morvo::app {

using namespace platform;

BlockBuffer& blockBuffer() {
  static BlockBuffer buffer{};
  return buffer;
}

void meltPicture() {
  for (int16_t step = 1; step <= kMeltSteps; ++step) {
    const float clock1 = timeOfDay();
    setRandomState(clock1);
    const auto x = static_cast<int16_t>(integerPart(static_cast<double>(nextRandom()) * 271));
    const float clock2 = timeOfDay();
    setRandomState(clock2);
    const auto y = static_cast<int16_t>(integerPart(static_cast<double>(nextRandom()) * 150));
    saveBlock(x, y, static_cast<int16_t>(x + 48), static_cast<int16_t>(y + 48), blockBuffer());
    putBlock(x, static_cast<int16_t>(y + 1), blockBuffer());
    traceBlock(step, x, y, clock1, clock2);
    if (pollKey() == Key(1, 27)) endProgram(EndReason::escape);
  }
  showCredits();
}

}  // namespace morvo::app
