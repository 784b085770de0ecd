#pragma once

#include "machine/machine_config.hpp"

namespace morvo::bench {

// A whole run of the shipped presentation as the benchmarks time it: noon on
// the clock, the shipped files, the default card.
inline machine::MachineConfig shippedRunConfig() {
  machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = MORVO_SOURCE_DIR "/assets";
  config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
  return config;
}

}  // namespace morvo::bench
