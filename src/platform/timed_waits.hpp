#pragma once

namespace morvo::platform {

// Busy waits on the time-of-day clock; a clock that falls back at midnight
// ends them early.
void waitSeconds(double duration);
void waitSecondsShort(float duration);

}  // namespace morvo::platform
