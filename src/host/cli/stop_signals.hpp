#pragma once

#include <string>

namespace morvo::host {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE stop a run cleanly: the handler only
// notes the signal; the session looks at it on emulated time (and the
// window between the slices of a sleep) and stops the run, so that every
// output is finished. The handlers do not restart an
// interrupted call, so a wait for redirected input sees the signal at once.
void catchStopSignals();

// The first stop signal that came, or 0.
int caughtStopSignal();

// "SIGTERM (Terminated)", for the line that says why the run stopped.
std::string signalName(int signal_number);

}  // namespace morvo::host
