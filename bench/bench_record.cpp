// The headless recording of the whole presentation against its emulated
// length, for each format, beside the same run without a recording.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "app/presentation.hpp"
#include "bench/shipped_run.hpp"
#include "host/headless_host.hpp"
#include "host/record/recorder.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// The file each argument records to; none for the run without one.
constexpr std::array<const char*, 3> kFiles = {"", "melt.mkv", "melt.mp4"};

void BM_HeadlessRecording(benchmark::State& state) {
  morvo::platform::setMessageSink([](const std::string&) {});
  const morvo::test::ScratchDirectory scratch("bench-record");
  const std::string file = kFiles[static_cast<std::size_t>(state.range(0))];
  const morvo::host::Recorder recorder = morvo::host::record::videoFileRecorder();
  double emulated_s = 0;
  for (auto _ : state) {
    morvo::machine::MachineConfig config = morvo::bench::shippedRunConfig();
    morvo::machine::Machine pc(config);
    morvo::host::HeadlessHost host;
    std::unique_ptr<morvo::host::RecordingFrontend> recording;
    if (!file.empty()) {
      morvo::host::RecordRun run;
      run.settings.file = (scratch.path() / file).string();
      std::string error;
      recording = recorder.start(run, host, error);
      if (!recording) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    pc.setFrontend(recording ? static_cast<morvo::machine::Frontend*>(recording.get()) : &host);
    const morvo::platform::EndReason reason = morvo::app::runPresentation(pc);
    pc.setFrontend(nullptr);
    if (recording && !recording->finish(pc.now(), reason)) state.SkipWithError("recording failed");
    emulated_s += morvo::machine::toSeconds(pc.now());
  }
  state.SetLabel(file.empty() ? "no recording" : file);
  state.counters["emulated_s_per_run"] = emulated_s / static_cast<double>(state.iterations());
  // How many emulated seconds one wall-clock second records.
  state.counters["emulated_s"] = benchmark::Counter(emulated_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRecording)
    ->DenseRange(0, static_cast<int>(kFiles.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
