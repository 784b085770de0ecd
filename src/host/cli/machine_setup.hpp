#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/cli/options.hpp"
#include "machine/machine_config.hpp"

namespace morvo::host {

// The emulated PC's settings from the host's options and environment: its
// speed and clock, the directory the presentation sees, its DOS environment
// (with a BLASTER that describes its card when the host has none) and its
// card. Every host builds its machine from this. On an option that cannot be
// used, returns nothing and sets `error` to a message naming it.
std::optional<machine::MachineConfig> machineConfig(const HostOptions& options, char** environment,
                                                    std::string& error);

// The same for a run whose current directory is `files`, held in memory
// (a page's), with --dir not looked at.
machine::MachineConfig machineConfig(const HostOptions& options, char** environment,
                                     std::shared_ptr<machine::MemoryDirectory> files);

// The BLASTER variable that describes the emulated card, as a DOS start-up
// file would set it; empty without a card.
std::string defaultBlaster(const HostOptions& options);

}  // namespace morvo::host
