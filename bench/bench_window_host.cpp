// The window host's share of one core while it shows the whole presentation
// paced in an X server of its own (Xvfb, 1920x1080): over the whole run, and
// during the melt, found by the first and last block of the run's trace.
// The goal holds for every run, so the largest of the runs is given beside
// the median; the X server's own share over the same runs is measured apart.
// Skipped where Xvfb is missing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_run.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/support/x_server.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

struct Sample {
  double wall_s;
  double cpu_s;
};

// The CPU time of a running process so far, all its threads, as the
// kernel counts it, in nanoseconds: the user and system times of
// /proc/PID/stat come in whole clock ticks (10 ms), which over the melt's
// six seconds would swing its share by a third of a point.
bool cpuSecondsOf(pid_t pid, double& seconds) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return false;
  seconds = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
  return true;
}

// The emulated times of the trace's first and last block and of its end.
struct TraceTimes {
  double first_block_s = 0;
  double last_block_s = 0;
  double end_s = 0;
};

bool timesOf(const std::filesystem::path& trace, TraceTimes& times) {
  std::ifstream in(trace);
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    const double t = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    times.end_s = t;
    if (line.find("\"ev\":\"block\"") == std::string::npos) continue;
    if (!found) times.first_block_s = t;
    times.last_block_s = t;
    found = true;
  }
  return found;
}

// The CPU share between two wall times, from the samples nearest to them.
double shareBetween(const std::vector<Sample>& samples, double from_s, double to_s) {
  const auto nearest = [&](double wall_s) {
    const Sample* best = &samples.front();
    for (const Sample& s : samples) {
      if (std::abs(s.wall_s - wall_s) < std::abs(best->wall_s - wall_s)) best = &s;
    }
    return *best;
  };
  const Sample a = nearest(from_s);
  const Sample b = nearest(to_s);
  return b.wall_s > a.wall_s ? (b.cpu_s - a.cpu_s) / (b.wall_s - a.wall_s) : 0;
}

void windowHostCpuShare(benchmark::State& state) {
  const morvo::test::XServer server(1920, 1080);
  if (!server.running()) {
    state.SkipWithError(server.whyNot().c_str());
    return;
  }
  const morvo::test::ScratchDirectory scratch("bench-window");
  const std::string trace = (scratch.path() / "trace.jsonl").string();
  std::vector<std::string> args = {MORVO_BINARY, "--dir",    MORVO_SOURCE_DIR "/assets",
                                   "--keys",     "40:Enter", "--start-time",
                                   "12:00:00",   "--trace",  trace};
  std::vector<std::string> environment = {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy",
                                          "PATH=/usr/bin:/bin"};
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(environment);
  std::vector<double> run_shares;
  std::vector<double> melt_shares;
  std::vector<double> server_shares;
  for (auto _ : state) {
    double server_started_s = 0;
    cpuSecondsOf(server.pid(), server_started_s);
    const Clock::time_point started = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
      state.SkipWithError("the program cannot be started");
      return;
    }
    std::vector<Sample> samples;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      double cpu_s = 0;
      const double wall_s = std::chrono::duration<double>(Clock::now() - started).count();
      if (cpuSecondsOf(pid, cpu_s)) samples.push_back({wall_s, cpu_s});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double wall_s = std::chrono::duration<double>(Clock::now() - started).count();
    double server_ended_s = 0;
    cpuSecondsOf(server.pid(), server_ended_s);
    TraceTimes times;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || samples.empty() ||
        !timesOf(trace, times)) {
      state.SkipWithError("the window run failed");
      return;
    }
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run_shares.push_back((seconds(usage.ru_utime) + seconds(usage.ru_stime)) / wall_s);
    server_shares.push_back((server_ended_s - server_started_s) / wall_s);
    // The run is paced: emulated time T is shown at the wall clock's T after
    // the emulated start, which lies where the run's end puts it.
    const double start_s = wall_s - times.end_s;
    melt_shares.push_back(
        shareBetween(samples, start_s + times.first_block_s, start_s + times.last_block_s));
  }
  const auto largest = [](const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  };
  state.counters["cpu_share_run_pct"] = 100 * morvo::bench::median(run_shares);
  state.counters["cpu_share_melt_pct"] = 100 * morvo::bench::median(melt_shares);
  state.counters["max_run_pct"] = 100 * largest(run_shares);
  state.counters["max_melt_pct"] = 100 * largest(melt_shares);
  state.counters["xvfb_share_pct"] = 100 * morvo::bench::median(server_shares);
  state.SetLabel("goal: max_run_pct <= 1.5, max_melt_pct <= 4 (xvfb_share_pct apart)");
}

BENCHMARK(windowHostCpuShare)->Iterations(kRuns)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
