#pragma once

#include <limits>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// A device that acts at emulated times of its own (a sample period, a
// terminal count). The machine calls it when emulated time reaches its next
// event.
class TimedDevice {
 public:
  static constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();

  virtual ~TimedDevice() = default;
  virtual Nanoseconds nextEventAt() const = 0;
  virtual void runUntil(Nanoseconds now) = 0;
  // The next event at which the device may change what a steady read of
  // one of its ports gives or does (see `PortDevice::readIsSteady`). Events
  // before it only move the device on inside, so a busy wait on steady
  // ports may be crossed over them, each still run at its own time.
  virtual Nanoseconds nextVisibleChangeAt() const { return nextEventAt(); }
  // The next event at which the device makes a sound that a host plays;
  // kNever while it is silent.
  virtual Nanoseconds nextSoundAt() const { return kNever; }
};

}  // namespace morvo::machine
