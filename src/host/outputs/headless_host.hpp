#pragma once

#include "machine/frontend.hpp"

namespace morvo::host {

// Shows and plays nothing: the innermost of a run's sinks, behind the
// capture and the recording, which keep what the PC showed and played.
class HeadlessHost : public machine::Frontend {
 public:
  void refresh(machine::Machine& /*machine*/) override {}
};

}  // namespace morvo::host
