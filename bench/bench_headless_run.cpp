// A whole headless run of the presentation against its emulated length.
#include <benchmark/benchmark.h>

#include "app/presentation.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace {

struct Silent : morvo::machine::Frontend {
  void refresh(morvo::machine::Machine&) override {}
};

void BM_HeadlessPresentation(benchmark::State& state) {
  morvo::platform::setMessageSink([](const std::string&) {});
  double emulated_s = 0;
  for (auto _ : state) {
    morvo::machine::MachineConfig config;
    config.start_seconds = 12 * 3600;
    config.current_directory = MORVO_SOURCE_DIR "/assets";
    config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
    config.speed = static_cast<double>(state.range(0));
    morvo::machine::Machine pc(config);
    Silent frontend;
    pc.setFrontend(&frontend);
    benchmark::DoNotOptimize(morvo::app::runPresentation(pc));
    emulated_s += morvo::machine::toSeconds(pc.now());
  }
  state.counters["emulated_s_per_run"] = emulated_s / static_cast<double>(state.iterations());
  // How many emulated seconds one wall-clock second runs.
  state.counters["emulated_s"] = benchmark::Counter(emulated_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessPresentation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
