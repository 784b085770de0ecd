#pragma once

#include "platform/program.hpp"

namespace morvo::app {

// Runs the whole presentation on `machine` from fresh program-wide state,
// and says how it ended.
platform::EndReason runPresentation(machine::Machine& machine);

// Gives every subsystem's program-wide records their start values.
void resetProgramState();

}  // namespace morvo::app
