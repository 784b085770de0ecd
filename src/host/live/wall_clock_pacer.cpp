#include "host/live/wall_clock_pacer.hpp"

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

}  // namespace morvo::host
