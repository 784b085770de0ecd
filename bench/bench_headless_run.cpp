// Whole headless runs of the presentation with the shipped files, as
// `--headless --keys 40:Enter` makes them: emulated seconds run per host
// second, with a trace only, with neither trace nor capture, and with both.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/presentation.hpp"
#include "bench/shipped_run.hpp"
#include "host/outputs/capture_directory.hpp"
#include "host/outputs/capture_recorder.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/outputs/trace_writer.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

enum class Outputs { trace, none, capture_and_trace };

void headlessRun(benchmark::State& state, Outputs outputs) {
  const morvo::test::ScratchDirectory scratch("bench-run");
  morvo::platform::setMessageSink([](const std::string&) {});
  double emulated_s = 0;
  for (auto _ : state) {
    morvo::machine::MachineConfig config = morvo::bench::shippedRunConfig();
    config.keys = {{40 * morvo::machine::kNanosecondsPerSecond, {13, 0}}};
    morvo::machine::Machine pc(config);
    morvo::host::TraceWriter trace;
    if (outputs != Outputs::none) {
      if (!trace.open((scratch.path() / "trace.jsonl").string())) {
        state.SkipWithError("the trace cannot be written");
        break;
      }
      pc.setTrace(&trace);
    }
    morvo::host::HeadlessHost headless;
    std::unique_ptr<morvo::host::CaptureRecorder> capture;
    if (outputs == Outputs::capture_and_trace) {
      // Each run claims a directory whose frames are the previous run's;
      // their deletion is no part of the run.
      state.PauseTiming();
      std::filesystem::remove_all(scratch.path() / "capture");
      state.ResumeTiming();
      std::string refusal;
      std::optional<morvo::host::CaptureDirectory> directory =
          morvo::host::CaptureDirectory::claim(scratch.path() / "capture", refusal);
      if (!directory) {
        state.SkipWithError(refusal.c_str());
        break;
      }
      capture = std::make_unique<morvo::host::CaptureRecorder>(std::move(*directory), headless);
    }
    pc.setFrontend(capture ? static_cast<morvo::machine::Frontend*>(capture.get()) : &headless);
    benchmark::DoNotOptimize(morvo::app::runPresentation(pc));
    pc.setFrontend(nullptr);
    if (capture) capture->finish();
    trace.close();
    emulated_s += morvo::machine::toSeconds(pc.now());
  }
  state.counters["emulated_s"] = emulated_s / static_cast<double>(state.iterations());
  // How many times its emulated length the run goes in host time.
  state.counters["x_emulated"] = benchmark::Counter(emulated_s, benchmark::Counter::kIsRate);
  if (outputs == Outputs::capture_and_trace) state.SetLabel("goal: x_emulated >= 400");
}

BENCHMARK_CAPTURE(headlessRun, trace_only, Outputs::trace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(headlessRun, no_trace_or_capture, Outputs::none)->Unit(benchmark::kMillisecond);
// The frames are compressed on worker threads: the run lasts until the last
// one is written, so it is timed by the wall clock.
BENCHMARK_CAPTURE(headlessRun, capture_and_trace, Outputs::capture_and_trace)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
