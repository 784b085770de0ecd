#pragma once

#include <string>
#include <vector>

namespace morvo::bench {

// One run of another program, as a whole process.
struct ProcessRun {
  bool ok = false;  // it started and exited with status 0
  double wall_s = 0;
  double cpu_s = 0;  // user and system time
};

// Runs `args` (the program first, found on PATH) with the benchmark's own
// environment, its output thrown away, and waits for it.
ProcessRun runProcess(const std::vector<std::string>& args);

// A run of `args` as it stands on its way out, read while it stops there,
// traced: the kernel's own count of a child's memory also holds that of
// the process it was made from.
struct ProcessEnd {
  double peak_mb = 0;  // the largest resident set; 0 when unknown
  // The shared libraries it has mapped, by file, and those of them that
  // are FFmpeg's.
  std::vector<std::string> libraries;
  int ffmpeg_libraries = 0;
};
ProcessEnd processEnd(const std::vector<std::string>& args);

// The middle value of `values` (the mean of the two middle ones for an even
// count); 0 for none.
double median(std::vector<double> values);

}  // namespace morvo::bench
