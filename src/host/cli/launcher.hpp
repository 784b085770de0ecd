#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/live/live_host.hpp"
#include "host/outputs/recording.hpp"

namespace morvo::host {

struct HostOptions;

// Opens the window host for `options`; nothing (with the reason in `error`)
// when no window can be opened. The host that has a window supplies it.
using WindowOpener =
    std::function<std::unique_ptr<LiveHost>(const HostOptions& options, std::string& error)>;

// Runs morvo with the command line `args` (without the program name) and
// the host environment `environment`; returns the process exit code. A host
// without `recorder` refuses --record.
int launch(const std::vector<std::string>& args, char** environment, const WindowOpener& openWindow,
           const Recorder& recorder = {});

}  // namespace morvo::host
