#pragma once

#include <string>
#include <vector>

namespace morvo::host {

// Exit status for a host option that cannot be used.
inline constexpr int kUsageExitCode = 64;

// Runs morvo with the command line `args` (without the program name) and
// the host environment `environment`; returns the process exit code.
int launch(const std::vector<std::string>& args, char** environment);

}  // namespace morvo::host
