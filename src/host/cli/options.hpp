#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.hpp"

namespace morvo::host {

// A video of the run: the file (its extension picks the format), frames a
// second, frame size (4:3, or 16:9 with the picture pillarboxed), and how
// long a run that ends at the end of its input holds its last picture.
struct RecordSettings {
  std::string file;
  int fps = 60;
  int width = 1280;
  int height = 960;
  double tail_s = 3;
};

struct HostOptions {
  bool headless = false;
  std::string capture_dir;
  std::string trace_file;
  std::vector<machine::KeySchedule::Entry> keys;
  std::string stdin_file;
  std::optional<double> start_seconds;
  double speed = 1.0;
  bool sound_card = true;
  int sb_port = 0x220;
  int sb_dma = 1;
  std::string dir;
  bool fullscreen = false;
  int scale = 0;  // 0: the largest that fits
  RecordSettings record;
  // The view (window, capture, recording) starts here, the run computed
  // free from power-on up to it; the run ends here.
  machine::Nanoseconds seek_ns = 0;
  std::optional<machine::Nanoseconds> until_ns;
  // The run file written after the run, or replayed.
  std::string save_run_file;
  std::string replay_file;
  bool help = false;
  bool version = false;
};

// Parses the command line. On an option that cannot be used, returns
// nothing and sets `error` to a message naming it.
std::optional<HostOptions> parseOptions(const std::vector<std::string>& args, std::string& error);

// Every option with its meaning and default, from the table that parses them.
std::string helpText();

// The window's keys, for --help.
std::string windowKeysText();

// "HH:MM:SS[.ff]" as seconds since midnight.
std::optional<double> parseTimeOfDay(const std::string& text);

}  // namespace morvo::host
