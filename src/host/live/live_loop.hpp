#pragma once

#include "host/live/wall_clock_pacer.hpp"
#include "machine/emulated_time.hpp"

namespace morvo::host {

class Session;

// A live host's loop over its session: it runs the emulated PC to each
// display refresh and shows it when the wall clock gets there. Over the
// refreshes that can show or play nothing new (Session::quietUntil) it only
// waits for the host's events: a key pressed meanwhile wakes it, the run
// catches up with the wall clock, and the key is typed at the first refresh
// after it was pressed. The host gives the clock, the waits and what it
// does at each refresh.
class LiveLoop {
 public:
  virtual ~LiveLoop() = default;

  // Runs `session` to its end.
  void run(Session& session);

 protected:
  // The wall clock is taken afresh: after a pause or a seek, the time spent
  // is not made up.
  void resync() { pacer_ = WallClockPacer(); }

  // The wall clock, in nanoseconds from any fixed origin.
  virtual machine::Nanoseconds wallNs() const = 0;
  // Sleeps until the wall clock reaches `wall_ns` at the latest; earlier
  // when one of the host's events comes (it is left to takeEvents), or when
  // the host looks at something of its own (a signal, say), which may stop
  // the session. True when an event came.
  virtual bool waitForEvent(machine::Nanoseconds wall_ns) = 0;
  // The host's events since the last call: keys typed into the session,
  // the host's own keys acted on.
  virtual void takeEvents() = 0;
  // After the run moved on: the sound it played.
  virtual void afterRun() = 0;
  // At each refresh shown: the picture, and whatever the host looks after.
  virtual void present() = 0;
  virtual bool paused() const = 0;
  // While paused: waits for an event or for a while.
  virtual void waitWhilePaused() = 0;
  // False while the host holds output back that it must hand over at every
  // refresh (sound not yet started, say).
  virtual bool mayWaitLong() const { return true; }

 private:
  // Waits until the wall clock reaches the refresh just run, taking the
  // host's events meanwhile. True when the events were taken as the wait
  // ended, so that the refresh needs no second look.
  bool keepPace(Session& session);
  // The emulated time to run to next: the next refresh, or, when it can
  // change nothing, the one that the wall clock reaches after a wait for
  // the host's events.
  machine::Nanoseconds nextTarget(Session& session);

  WallClockPacer pacer_;
};

}  // namespace morvo::host
