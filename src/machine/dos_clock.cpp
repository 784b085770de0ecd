#include "machine/dos_clock.hpp"

#include <cmath>

namespace morvo::machine {

namespace {

constexpr __int128 kPitHz = 1193182;
constexpr __int128 kTickDivisor = 65536;

// Ticks elapsed after `ns` nanoseconds, exactly: ns * 1193182 / (65536 * 1e9).
__int128 pitUnits(Nanoseconds ns) { return static_cast<__int128>(ns) * kPitHz; }
constexpr __int128 kUnitsPerTick = kTickDivisor * kNanosecondsPerSecond;

}  // namespace

DosClock::DosClock(double start_seconds) {
  double s = std::fmod(start_seconds, 86400.0);
  if (s < 0) s += 86400.0;
  start_offset_ = pitUnits(static_cast<Nanoseconds>(std::llround(s * 1e9)));
}

uint32_t DosClock::ticksAt(Nanoseconds t) const {
  const __int128 ticks = (start_offset_ + pitUnits(t)) / kUnitsPerTick;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

Nanoseconds DosClock::nextTickAfter(Nanoseconds t) const {
  const __int128 units = start_offset_ + pitUnits(t);
  const __int128 next_units = (units / kUnitsPerTick + 1) * kUnitsPerTick;
  // Smallest ns whose units reach the next tick.
  const __int128 needed = next_units - start_offset_;
  return static_cast<Nanoseconds>((needed + kPitHz - 1) / kPitHz);
}

TimeOfDay DosClock::timeAt(Nanoseconds t) const { return timeFromTicks(ticksAt(t)); }

TimeOfDay DosClock::timeFromTicks(uint32_t ticks) {
  // DOS's own conversion: hundredths since midnight = ticks * 327680 / 59659.
  const int64_t hundredths = static_cast<int64_t>(ticks) * 327680 / 59659;
  TimeOfDay tod;
  tod.hundredths = static_cast<int>(hundredths % 100);
  const int64_t seconds = hundredths / 100;
  tod.seconds = static_cast<int>(seconds % 60);
  tod.minutes = static_cast<int>(seconds / 60 % 60);
  tod.hours = static_cast<int>(seconds / 3600);
  return tod;
}

}  // namespace morvo::machine
