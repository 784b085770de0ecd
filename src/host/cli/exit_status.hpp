#pragma once

#include <string>

#include "platform/program.hpp"

namespace morvo::host {

// A host option that cannot be used, or an output that would overwrite a
// file the presentation reads.
inline constexpr int kUsageExitCode = 64;
// The window's display went away during the run.
inline constexpr int kDisplayLostExitCode = 69;
// The host ran out of memory or threads.
inline constexpr int kOutOfResourcesExitCode = 71;
// An output (trace, capture, recording) could not be written.
inline constexpr int kOutputFailedExitCode = 74;
// A run stopped by signal N exits with this plus N.
inline constexpr int kSignalExitBase = 128;

// The exit status of a run that ended for `reason`: a stop by `stop_signal`
// or a lost display first, then the presentation's own end, where a failed
// output turns a status of 0 into kOutputFailedExitCode.
int exitStatusFor(platform::EndReason reason, int stop_signal, bool output_failed);

// The table of exit statuses, for --help.
std::string exitStatusText();

}  // namespace morvo::host
