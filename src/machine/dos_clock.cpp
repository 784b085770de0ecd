#include "machine/dos_clock.hpp"

#include <cmath>

namespace morvo::machine {

namespace {

constexpr int64_t kPitHz = 1193182;
constexpr int64_t kCountsPerTick = 65536;

// Timer input counts after `ns` nanoseconds, floor(ns * 1193182 / 1e9),
// exact without a 128-bit product: whole seconds and the rest apart.
int64_t pitCounts(Nanoseconds ns) {
  const int64_t seconds = ns / kNanosecondsPerSecond;
  const int64_t rest = ns % kNanosecondsPerSecond;
  return seconds * kPitHz + rest * kPitHz / kNanosecondsPerSecond;
}

// The first nanosecond at which `pitCounts` reaches `counts`.
Nanoseconds firstNanosecondOf(int64_t counts) {
  return counts / kPitHz * kNanosecondsPerSecond +
         (counts % kPitHz * kNanosecondsPerSecond + kPitHz - 1) / kPitHz;
}

}  // namespace

DosClock::DosClock(double start_seconds) {
  double s = std::fmod(start_seconds, 86400.0);
  if (s < 0) s += 86400.0;
  start_offset_ns_ = static_cast<Nanoseconds>(std::llround(s * 1e9));
  // The DOS day ends after 1800B0h ticks, a little before 86400 s: a start
  // in the last moments of the day stands at its last tick, not past
  // midnight.
  if (pitCounts(start_offset_ns_) / kCountsPerTick >= kTicksPerDay) {
    start_offset_ns_ = firstNanosecondOf((kTicksPerDay - 1) * kCountsPerTick);
  }
}

uint32_t DosClock::ticksAt(Nanoseconds t) const {
  const int64_t ticks = pitCounts(start_offset_ns_ + t) / kCountsPerTick;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

TimeOfDay DosClock::timeAt(Nanoseconds t) const {
  return timeFromTicks(ticksAt(t));
}

DosClock::Tick DosClock::tickAt(Nanoseconds t) const {
  const int64_t ticks = pitCounts(start_offset_ns_ + t) / kCountsPerTick;
  const auto of_day = static_cast<uint32_t>(ticks % kTicksPerDay);
  return {of_day, timeFromTicks(of_day),
          firstNanosecondOf((ticks + 1) * kCountsPerTick) - start_offset_ns_};
}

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
