#include "platform/clock.hpp"

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

float timeOfDay() {
  return secondsOfDay(pc().readClock());
}

float secondsOfDay(const machine::TimeOfDay& t) {
  const long hundredths = ((t.hours * 60L + t.minutes) * 60L + t.seconds) * 100L + t.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace morvo::platform
