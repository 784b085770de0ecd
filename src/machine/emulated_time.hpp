#pragma once

#include <cstdint>

namespace morvo::machine {

// Emulated time: nanoseconds since the presentation started. It only moves
// because the emulated PC did something.
using Nanoseconds = int64_t;

constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;

constexpr double toSeconds(Nanoseconds t) {
  return static_cast<double>(t) / 1e9;
}

}  // namespace morvo::machine
