#pragma once

#include "machine/frontend.hpp"

namespace morvo::host {

// No window and no audio device: emulated time runs free, and nothing is
// shown or played. Sinks in front of it (the capture) keep what the PC
// showed and played.
class HeadlessHost : public machine::Frontend {
 public:
  void refresh(machine::Machine& /*machine*/) override {}
};

}  // namespace morvo::host
