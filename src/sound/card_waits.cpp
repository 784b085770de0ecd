#include "sound/card_waits.hpp"

#include "platform/clock.hpp"

namespace morvo::sound {

namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double secondsSince(float start) {
  const double elapsed = static_cast<double>(platform::timeOfDay()) - static_cast<double>(start);
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

}  // namespace morvo::sound
