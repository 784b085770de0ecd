// A trace file read back and made into its timeline, as a page opening a
// dropped trace does: the shipped run's trace (`--keys 40:Enter`), its events
// a second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/presentation.hpp"
#include "bench/shipped_run.hpp"
#include "host/inspect/timeline.hpp"
#include "host/inspect/trace_reader.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/outputs/trace_writer.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

std::string shippedRunsTrace() {
  const morvo::test::ScratchDirectory scratch("bench-trace");
  morvo::machine::MachineConfig config = morvo::bench::shippedRunConfig();
  config.keys = {{40 * morvo::machine::kNanosecondsPerSecond, {13, 0}}};
  morvo::machine::Machine pc(config);
  morvo::host::TraceWriter trace;
  if (!trace.open((scratch.path() / "trace.jsonl").string())) return "";
  pc.setTrace(&trace);
  morvo::host::HeadlessHost headless;
  pc.setFrontend(&headless);
  morvo::platform::setMessageSink([](const std::string&) {});
  morvo::app::runPresentation(pc);
  pc.setFrontend(nullptr);
  trace.close();
  std::ifstream file(scratch.path() / "trace.jsonl", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void readTraceAndTimeline(benchmark::State& state) {
  const std::string text = shippedRunsTrace();
  std::size_t events = 0;
  for (auto _ : state) {
    std::string error;
    const auto read = morvo::host::readTrace(text, error);
    if (!read) {
      state.SkipWithError(error.c_str());
      break;
    }
    morvo::host::TimelineBuilder builder;
    for (const morvo::machine::TraceEvent& e : *read) builder.event(e);
    benchmark::DoNotOptimize(builder.timeline().stages.size());
    events += read->size();
  }
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}

BENCHMARK(readTraceAndTimeline)->Unit(benchmark::kMillisecond);

}  // namespace
