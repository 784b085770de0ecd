#include "platform/timed_waits.hpp"

#include "platform/clock.hpp"

namespace morvo::platform {

void waitSeconds(double duration) {
  const double start = timeOfDay();
  for (;;) {
    const double elapsed = static_cast<double>(timeOfDay()) - start;
    const double again = timeOfDay();
    if (elapsed >= duration || again < start) return;
  }
}

void waitSecondsShort(float duration) {
  const float start = timeOfDay();
  for (;;) {
    const double elapsed = static_cast<double>(timeOfDay()) - static_cast<double>(start);
    const float again = timeOfDay();
    if (elapsed >= static_cast<double>(duration) || again < start) return;
  }
}

}  // namespace morvo::platform
