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

// The largest resident set of a run of `args`, in MB: read while it stops,
// traced, on its way out, as the kernel's own count for a child also holds
// the memory of the process it was made from. 0 when unknown.
double peakMegabytes(const std::vector<std::string>& args);

// The middle value of `values` (the mean of the two middle ones for an even
// count); 0 for none.
double median(std::vector<double> values);

}  // namespace morvo::bench
