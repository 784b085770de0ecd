#pragma once

#include "machine/dos_clock.hpp"

namespace morvo::platform {

// Seconds since midnight on the DOS clock, in single precision.
float timeOfDay();

// A clock reading as `timeOfDay` gives it, without reading the clock.
float secondsOfDay(const machine::TimeOfDay& t);

}  // namespace morvo::platform
