#pragma once

#include <string>

namespace morvo::host {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE stop a run cleanly: the handler only
// notes the signal; the hosts look at it on emulated time (and between the
// slices of a sleep) and end the run through the program's own end, so
// that every output is finished. The handlers do not restart an
// interrupted call, so a wait for redirected input sees the signal at once.
void catchStopSignals();

// The first stop signal that came, or 0.
int caughtStopSignal();

// Stops the run (throws machine::HostQuit) when a stop signal has come.
void stopOnSignal();

// "SIGTERM (Terminated)", for the line that says why the run stopped.
std::string signalName(int signal_number);

}  // namespace morvo::host
