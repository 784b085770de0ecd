#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

class Machine;

// Where the emulated PC meets the host: the run's session, and the sinks
// that keep what the PC showed and played. Called on the presentation's
// stack only, while the host waits.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Emulated time has crossed a display refresh: the picture stands as the
  // display shows it now.
  virtual void refresh(Machine& machine) = 0;
  // The picture as it stands right before a mode change or the end.
  virtual void beforeModeChange(Machine& /*machine*/) {}
  virtual void beforeEnd(Machine& /*machine*/) {}
  // True while a person can still type keys that are not scripted.
  virtual bool personAtKeyboard() const { return false; }
  // The card played `count` bytes of 8-bit unsigned PCM at `rate_hz`, the
  // last of them now.
  virtual void audio(Machine& /*machine*/, const uint8_t* /*bytes*/, std::size_t /*count*/,
                     uint32_t /*rate_hz*/, int /*channels*/) {}
  // A read of redirected standard input is waiting for its byte (on a
  // pipe, a terminal): called now and then while it waits, and at once
  // after a signal. The frontend may stop the run here.
  virtual void waitingForInput(Machine& /*machine*/) {}
};

// Thrown on the presentation's stack to stop the run at once, without the
// presentation's own ending: the person closed the window or pressed the
// quit key, the host was told to stop, the display went away, or the run
// reached the emulated time it was to end at.
struct HostQuit {
  enum class Cause { windowClosed, signal, displayLost, quitKey, until };
  Cause cause = Cause::windowClosed;
};

}  // namespace morvo::machine
