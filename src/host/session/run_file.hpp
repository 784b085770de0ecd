#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.hpp"

namespace morvo::host {

// How a played run ended, as its run file says: by the presentation itself,
// or stopped by the host at its time.
enum class RunEndCause { program, windowClosed, quitKey, signal, displayLost, until };

// A run as a small JSON file: everything that makes the run what it was, so
// that replaying it gives the same run, trace for trace. The data files are
// not in it: a replay reads them as any run does.
struct RunFile {
  static constexpr int kVersion = 1;

  double start_seconds = 0;  // time of day on the emulated clock at start
  double speed = 1.0;
  bool sound_card = true;
  int sb_port = 0x220;
  int sb_dma = 1;
  // The emulated PC's BLASTER variable; none when it had none.
  std::optional<std::string> blaster;
  // A person sat at the keyboard until the end: the presentation waited
  // for keys rather than ending at the end of its input.
  bool person = false;
  // Every key typed (scripted or by the person), oldest first.
  std::vector<machine::KeySchedule::Entry> keys;
  machine::Nanoseconds end_ns = 0;
  RunEndCause end_cause = RunEndCause::program;
};

// The file's text: one JSON object.
std::string writeRunFile(const RunFile& run);

// The run of a file's text; nothing, with one line naming the first field
// that cannot be used, for a bad or foreign file or a later version.
std::optional<RunFile> readRunFile(const std::string& text, std::string& error);

const char* runEndCauseName(RunEndCause cause);

}  // namespace morvo::host
