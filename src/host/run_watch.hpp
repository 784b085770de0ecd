#pragma once

#include <functional>

#include "host/frontend_wrapper.hpp"
#include "machine/emulated_time.hpp"

namespace morvo::host {

// The outermost frontend of a run. At the first refresh after a stop
// signal (or while the run waits for redirected input) it stops the run through the program's own
// end; once every emulated second it has the outputs write out what they hold, so that a run killed
// outright still leaves them whole up to its last second.
class RunWatch : public FrontendWrapper {
 public:
  RunWatch(machine::Frontend& inner, std::function<void()> sync_outputs)
      : FrontendWrapper(inner), sync_outputs_(std::move(sync_outputs)) {}

  void refresh(machine::Machine& machine) override;
  void waitingForInput(machine::Machine& machine) override;

 private:
  std::function<void()> sync_outputs_;
  machine::Nanoseconds next_sync_ns_ = machine::kNanosecondsPerSecond;
};

}  // namespace morvo::host
