#pragma once

#include "machine/emulated_time.hpp"

namespace morvo::host {

// Keeps emulated time in step with the wall clock. Both clocks are read by
// the caller, in nanoseconds from any fixed origin each.
class WallClockPacer {
 public:
  // Lag up to this much is made up by the next sleeps; beyond it the wall
  // clock is taken afresh, so that a stalled host does not race through the
  // emulated time it missed.
  static constexpr machine::Nanoseconds kMaxLag_ns = 25'000'000;

  explicit WallClockPacer(machine::Nanoseconds max_lag_ns = kMaxLag_ns) : max_lag_ns_(max_lag_ns) {}

  // How long to sleep so that the wall clock reaches `emulated_ns`; 0 when
  // it is there or past.
  machine::Nanoseconds delayFor(machine::Nanoseconds emulated_ns, machine::Nanoseconds wall_ns);
  // The wall time that `emulated_ns` is due at, and the emulated time due at
  // `wall_ns`, as the last delayFor anchored them; each the time given
  // before the first.
  // The wall's time is the last there is for an emulated one beyond it
  // (TimedDevice::kNever, say).
  machine::Nanoseconds wallFor(machine::Nanoseconds emulated_ns) const;
  machine::Nanoseconds emulatedAt(machine::Nanoseconds wall_ns) const {
    return anchored_ ? wall_ns - wall_anchor_ns_ + emulated_anchor_ns_ : wall_ns;
  }

 private:
  machine::Nanoseconds max_lag_ns_ = kMaxLag_ns;
  bool anchored_ = false;
  machine::Nanoseconds emulated_anchor_ns_ = 0;
  machine::Nanoseconds wall_anchor_ns_ = 0;
};

}  // namespace morvo::host
