#pragma once

#include <string>

namespace morvo::host {

// SIGINT, SIGTERM and SIGHUP stop a run cleanly: the handler only notes the
// signal; the session looks at it on emulated time (and the window between
// the slices of a sleep) and stops the run, so that every output is
// finished. The handlers do not restart an interrupted call, so a wait for
// redirected input, or an open that waits for a FIFO's other end, sees the
// signal at once.
//
// SIGPIPE is ignored: a write into a pipe that nobody reads fails instead.
// Only the trace's own pipe ends the run that way (see stopAsSignal); a
// standard error that is gone only loses its lines.
void catchStopSignals();

// The first stop signal that came, or 0.
int caughtStopSignal();

// Stops the run as if `signal_number` had come, unless a stop signal came
// first.
void stopAsSignal(int signal_number);

// "SIGTERM (Terminated)", for the line that says why the run stopped.
std::string signalName(int signal_number);

}  // namespace morvo::host
