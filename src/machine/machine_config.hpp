#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/keyboard.hpp"
#include "machine/memory_directory.hpp"

namespace morvo::machine {

struct MachineConfig {
  double speed = 1.0;
  double start_seconds = 0.0;  // time of day at start, seconds since midnight
  std::filesystem::path current_directory = ".";
  // When set, the current directory is these files held in memory, and the
  // host's `current_directory` is not used.
  std::shared_ptr<MemoryDirectory> memory_directory;
  std::vector<std::string> environment;  // DOS environment entries, NAME=value
  bool sound_card = true;
  uint16_t sb_port = 0x220;
  int sb_dma = 1;
  std::vector<KeySchedule::Entry> keys;
  // Shortcuts that give the same run in less host time: clock readings from
  // the tick they lie in, busy waits crossed in one step, blocks moved row by
  // row, files read in large blocks. Off, every service takes its plain
  // path, so that tests can compare the two.
  bool fast_paths = true;
};

}  // namespace morvo::machine
