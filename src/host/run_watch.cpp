#include "host/run_watch.hpp"

#include "host/stop_signals.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

void RunWatch::refresh(machine::Machine& machine) {
  stopOnSignal();
  if (machine.now() >= next_sync_ns_) {
    sync_outputs_();
    next_sync_ns_ = machine.now() + machine::kNanosecondsPerSecond;
    // Writing out can itself be stopped by a signal (a pipe that nobody
    // reads): it is acted on before the run may go on to wait for input.
    stopOnSignal();
  }
  FrontendWrapper::refresh(machine);
}

void RunWatch::waitingForInput(machine::Machine& machine) {
  stopOnSignal();
  // A run may wait here for ever: what it wrote so far is written out.
  sync_outputs_();
  FrontendWrapper::waitingForInput(machine);
}

}  // namespace morvo::host
