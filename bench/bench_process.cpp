// The program as a person starts it, a whole process each time: how long
// `morvo --version` takes, how much memory it holds and how many shared
// libraries it loads (none of them FFmpeg's), and a whole
// headless run with a trace, as `--headless --keys 40:Enter --trace FILE`
// makes it, against its emulated length. Medians of many runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/process_run.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

constexpr int kRuns = 31;
// The emulated length of the run: the Enter at 40 s ends it.
constexpr double kRunEmulated_s = 40.01;

// Runs `args` kRuns times, each iteration one run.
std::vector<morvo::bench::ProcessRun> runsOf(benchmark::State& state,
                                             const std::vector<std::string>& args) {
  std::vector<morvo::bench::ProcessRun> runs;
  for (auto _ : state) {
    const morvo::bench::ProcessRun run = morvo::bench::runProcess(args);
    if (!run.ok) {
      state.SkipWithError(("the program failed: " + args[1]).c_str());
      break;
    }
    state.SetIterationTime(run.cpu_s);
    runs.push_back(run);
  }
  return runs;
}

void startup(benchmark::State& state) {
  const auto runs = runsOf(state, {MORVO_BINARY, "--version"});
  std::vector<double> cpu_ms;
  std::vector<double> peak_mb;
  std::vector<double> libraries;
  int ffmpeg_libraries = 0;
  for (const auto& run : runs) {
    cpu_ms.push_back(1000 * run.cpu_s);
    const morvo::bench::ProcessEnd end = morvo::bench::processEnd({MORVO_BINARY, "--version"});
    peak_mb.push_back(end.peak_mb);
    libraries.push_back(static_cast<double>(end.libraries.size()));
    ffmpeg_libraries = std::max(ffmpeg_libraries, end.ffmpeg_libraries);
  }
  state.counters["cpu_ms"] = morvo::bench::median(cpu_ms);
  state.counters["peak_mb"] = morvo::bench::median(peak_mb);
  state.counters["shared_libraries"] = morvo::bench::median(libraries);
  state.counters["ffmpeg_libraries"] = ffmpeg_libraries;
  state.SetLabel("goal: cpu_ms <= 15, peak_mb <= 16, ffmpeg_libraries 0");
}
BENCHMARK(startup)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void headlessRunWithTrace(benchmark::State& state) {
  const morvo::test::ScratchDirectory scratch("bench-process");
  const auto runs = runsOf(state, {MORVO_BINARY, "--headless", "--dir", MORVO_SOURCE_DIR "/assets",
                                   "--start-time", "12:00:00", "--keys", "40:Enter", "--trace",
                                   (scratch.path() / "trace.jsonl").string()});
  std::vector<double> cpu_s;
  for (const auto& run : runs) cpu_s.push_back(run.cpu_s);
  const double host_s = morvo::bench::median(cpu_s);
  state.counters["host_ms"] = 1000 * host_s;
  state.counters["x_emulated"] = host_s > 0 ? kRunEmulated_s / host_s : 0;
  state.SetLabel("goal: x_emulated >= 2000");
}
BENCHMARK(headlessRunWithTrace)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
