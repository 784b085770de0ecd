#pragma once

#include <cstdint>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// The time of day as DOS keeps it: a count of BIOS timer ticks since
// midnight, 1193182 / 65536 ticks a second, wrapping at 1800B0h ticks, from
// which DOS derives hours, minutes, seconds and hundredths.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

class DosClock {
 public:
  static constexpr int64_t kTicksPerDay = 1573040;

  // The clock reads `start_seconds` (since midnight) at emulated time 0.
  explicit DosClock(double start_seconds = 0.0);

  uint32_t ticksAt(Nanoseconds t) const;
  TimeOfDay timeAt(Nanoseconds t) const;

  // The tick that emulated time `t` lies in: its count since midnight, its
  // time of day, and the emulated time at which the next tick begins. Every
  // reading before then gives the same.
  struct Tick {
    uint32_t ticks = 0;
    TimeOfDay time;
    Nanoseconds next_at = 0;
  };
  Tick tickAt(Nanoseconds t) const;

  static TimeOfDay timeFromTicks(uint32_t ticks);

 private:
  // Emulated time 0 lies this far into the day.
  Nanoseconds start_offset_ns_ = 0;
};

}  // namespace morvo::machine
