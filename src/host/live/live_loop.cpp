#include "host/live/live_loop.hpp"

#include <algorithm>

#include "host/session/session.hpp"

namespace morvo::host {

void LiveLoop::run(Session& session) {
  machine::Nanoseconds target_ns = 0;
  while (!session.ended()) {
    if (!paused()) session.advanceTo(target_ns);
    afterRun();
    if (paused()) {
      waitWhilePaused();
      takeEvents();
    } else if (!keepPace(session)) {
      takeEvents();
    }
    present();
    target_ns = nextTarget(session);
  }
  afterRun();
}

bool LiveLoop::keepPace(Session& session) {
  const machine::Nanoseconds delay_ns = pacer_.delayFor(session.now(), wallNs());
  if (delay_ns <= 0) return false;
  const machine::Nanoseconds until_ns = wallNs() + delay_ns;
  bool took = false;
  while (!session.ended() && !paused() && wallNs() < until_ns) {
    waitForEvent(until_ns);
    takeEvents();
    took = true;
  }
  return took;
}

machine::Nanoseconds LiveLoop::nextTarget(Session& session) {
  const machine::Nanoseconds next_ns = session.now() + 1;
  if (session.ended() || paused()) return next_ns;
  const machine::Nanoseconds quiet_ns = session.quietUntil();
  if (quiet_ns == 0 || !mayWaitLong()) return next_ns;
  session.syncOutputsBefore(quiet_ns);
  const machine::Nanoseconds until_ns = pacer_.wallFor(quiet_ns);
  while (!session.ended() && wallNs() < until_ns && !waitForEvent(until_ns)) {
  }
  // Woken early, the run goes only as far as the wall clock: a key waiting
  // is typed at the first refresh after it came.
  return std::max(next_ns, std::min(quiet_ns, pacer_.emulatedAt(wallNs())));
}

}  // namespace morvo::host
