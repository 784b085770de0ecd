#pragma once

namespace morvo::app {

// Busy waits on the time-of-day clock; a clock that falls back at midnight
// ends them early.
void waitSeconds(double duration);
void waitSecondsShort(float duration);

}  // namespace morvo::app
