#include "host/live/wall_clock_pacer.hpp"

#include <limits>

namespace morvo::host {

machine::Nanoseconds WallClockPacer::delayFor(machine::Nanoseconds emulated_ns,
                                              machine::Nanoseconds wall_ns) {
  if (!anchored_) {
    anchored_ = true;
    emulated_anchor_ns_ = emulated_ns;
    wall_anchor_ns_ = wall_ns;
    return 0;
  }
  const machine::Nanoseconds ahead_ns =
      (emulated_ns - emulated_anchor_ns_) - (wall_ns - wall_anchor_ns_);
  if (ahead_ns > 0) return ahead_ns;
  if (-ahead_ns > max_lag_ns_) {
    emulated_anchor_ns_ = emulated_ns;
    wall_anchor_ns_ = wall_ns;
  }
  return 0;
}

machine::Nanoseconds WallClockPacer::wallFor(machine::Nanoseconds emulated_ns) const {
  if (!anchored_) return emulated_ns;
  constexpr machine::Nanoseconds kLast = std::numeric_limits<machine::Nanoseconds>::max();
  const machine::Nanoseconds ahead_ns = emulated_ns - emulated_anchor_ns_;
  return ahead_ns > kLast - wall_anchor_ns_ ? kLast : wall_anchor_ns_ + ahead_ns;
}

}  // namespace morvo::host
