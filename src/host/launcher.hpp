#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/frontend.hpp"

namespace morvo::host {

// Exit status for a host option that cannot be used.
inline constexpr int kUsageExitCode = 64;

struct HostOptions;

// Opens the window host for `options`; nothing (with the reason in `error`)
// when no window can be opened. The host that has a window supplies it.
using WindowOpener = std::function<std::unique_ptr<machine::Frontend>(const HostOptions& options,
                                                                      std::string& error)>;

// Runs morvo with the command line `args` (without the program name) and
// the host environment `environment`; returns the process exit code.
int launch(const std::vector<std::string>& args, char** environment,
           const WindowOpener& openWindow);

}  // namespace morvo::host
