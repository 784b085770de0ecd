// The machine's shortcuts (clock readings from the current tick, busy waits
// crossed in one step, blocks moved row by row, files read in large blocks)
// must give the very run that the plain services give: the same trace, the
// same captured frames under the same names and the same audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/presentation.hpp"
#include "host/capture_recorder.hpp"
#include "host/headless_host.hpp"
#include "host/trace_writer.hpp"
#include "machine/machine.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"

namespace morvo::test {
namespace {

constexpr const char* kDefaultBlaster = "BLASTER=A220 I7 D1 H5 T6";

struct RunCase {
  std::string name;
  std::function<void(machine::MachineConfig&)> adjust;
  bool with_picture = true;
};

void PrintTo(const RunCase& run_case, std::ostream* os) {
  *os << run_case.name;
}

machine::KeySchedule::Entry keyAt(double seconds, uint8_t character) {
  return {static_cast<machine::Nanoseconds>(seconds * 1e9), {character, 0}};
}

const RunCase kCases[] = {
    {"default", [](machine::MachineConfig&) {}},
    {"half_speed", [](machine::MachineConfig& c) { c.speed = 0.5; }},
    {"triple_speed", [](machine::MachineConfig& c) { c.speed = 3; }},
    {"midnight_while_typing", [](machine::MachineConfig& c) { c.start_seconds = 86398; }},
    {"midnight_during_hold", [](machine::MachineConfig& c) { c.start_seconds = 86384; }},
    {"no_card",
     [](machine::MachineConfig& c) {
       c.sound_card = false;
       c.environment.clear();
     }},
    {"escape_during_melt", [](machine::MachineConfig& c) { c.keys = {keyAt(21.0, 27)}; }},
    {"missing_picture", [](machine::MachineConfig&) {}, false},
    {"dma_timeout",
     [](machine::MachineConfig& c) { c.environment = {"BLASTER=A220 I7 D3 H5 T6"}; }},
};

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// One run as the launcher makes it, headless, with a trace and a capture.
void runPresentation(const RunCase& run_case, bool fast_paths, const std::filesystem::path& data,
                     const std::filesystem::path& out) {
  machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = data;
  config.environment = {kDefaultBlaster};
  config.keys = {keyAt(40.0, 13)};
  run_case.adjust(config);
  config.fast_paths = fast_paths;

  machine::Machine pc(config);
  host::TraceWriter trace;
  ASSERT_TRUE(trace.open((out / "trace.jsonl").string()));
  pc.setTrace(&trace);
  host::CaptureRecorder capture(out / "capture");
  ASSERT_TRUE(capture.ready());
  host::HeadlessHost frontend(&capture);
  pc.setFrontend(&frontend);
  platform::setMessageSink([](const std::string&) {});
  app::runPresentation(pc);
  platform::setMessageSink(nullptr);
  pc.setFrontend(nullptr);
  capture.finish();
  trace.close();
}

class FastPaths : public testing::TestWithParam<RunCase> {};

TEST_P(FastPaths, GiveTheSameRunAsThePlainServices) {
  const RunCase& run_case = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::copy_file(shippedAsset("brox.wav"), dir / "data" / "brox.wav");
  if (run_case.with_picture) {
    std::filesystem::copy_file(shippedAsset("vok^49.gif"), dir / "data" / "vok^49.gif");
  }
  for (const char* out : {"plain", "fast"}) std::filesystem::create_directories(dir / out);
  runPresentation(run_case, false, dir / "data", dir / "plain");
  runPresentation(run_case, true, dir / "data", dir / "fast");

  const std::vector<uint8_t> trace = bytesOf(dir / "plain" / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(trace == bytesOf(dir / "fast" / "trace.jsonl")) << "the traces differ";
  EXPECT_TRUE(bytesOf(dir / "plain" / "capture" / "audio.wav") ==
              bytesOf(dir / "fast" / "capture" / "audio.wav"))
      << "the audio differs";

  const std::vector<Frame> plain = framesOf(dir / "plain" / "capture");
  const std::vector<Frame> fast = framesOf(dir / "fast" / "capture");
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.size(), fast.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(plain[i].path.filename(), fast[i].path.filename());
    EXPECT_TRUE(readPng(plain[i].path) == readPng(fast[i].path))
        << "frame " << plain[i].path.filename() << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FastPaths, testing::ValuesIn(kCases), caseName<RunCase>);

}  // namespace
}  // namespace morvo::test
