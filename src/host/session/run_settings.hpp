#pragma once

#include <optional>
#include <string>

#include "host/cli/options.hpp"
#include "host/session/run_file.hpp"
#include "host/session/session.hpp"

namespace morvo::host {

// The option given that a run file would set (the start time, the keys,
// the card), for refusing it beside one; null when none is.
const char* optionSetByRunFile(const HostOptions& options);

// Reads the run file that --replay names and checks it against the other
// options: the file sets the run's start time, keys and card. Nothing, with
// one line naming the field or the option, when it cannot be used.
std::optional<RunFile> loadRunFile(const HostOptions& options, std::string& error);

// The session's settings for the options and the machine they describe,
// replaying `replay` when there is one.
SessionSettings sessionSettings(const HostOptions& options, machine::MachineConfig config,
                                const std::optional<RunFile>& replay);

// The run file of a session's run, once it ended.
RunFile runFileOf(const Session& session);

// Writes `run` to `path` whole or not at all; false with the reason.
bool saveRunFile(const RunFile& run, const std::string& path, std::string& error);

}  // namespace morvo::host
