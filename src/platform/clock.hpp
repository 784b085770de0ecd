#pragma once

namespace morvo::platform {

// Seconds since midnight on the DOS clock, in single precision.
float timeOfDay();

}  // namespace morvo::platform
