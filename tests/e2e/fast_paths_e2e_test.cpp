// The machine's shortcuts (clock readings from the current tick, busy waits
// crossed in one step, blocks moved row by row, files read in large blocks)
// must give the very run that the plain services give: the same trace, the
// same captured frames under the same names and the same audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/presentation.hpp"
#include "host/cli/machine_setup.hpp"
#include "host/cli/options.hpp"
#include "host/outputs/capture_recorder.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/outputs/trace_writer.hpp"
#include "machine/machine.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

struct RunCase {
  std::string name;
  std::vector<std::string> options;  // beyond the headless run's own
  std::string blaster;               // the host's BLASTER, if it has one
  bool with_picture = true;
};

const RunCase kCases[] = {
    {"default", {}},
    {"half_speed", {"--speed", "0.5"}},
    {"triple_speed", {"--speed", "3"}},
    {"midnight_while_typing", {"--start-time", "23:59:58"}},
    {"midnight_during_hold", {"--start-time", "23:59:44"}},
    {"no_card", {"--no-sb"}},
    {"escape_during_melt", {"--keys", "21:Esc"}},
    {"missing_picture", {}, "", false},
    {"dma_timeout", {}, "BLASTER=A220 I7 D3 H5 T6"},
};

// One headless run with a trace and a capture, its machine set up from the
// options as the launcher sets it up.
void runPresentation(const RunCase& run_case, bool fast_paths, const std::filesystem::path& data,
                     const std::filesystem::path& out) {
  std::vector<std::string> args = {"--headless", "--dir",  data.string(), "--start-time",
                                   "12:00:00",   "--keys", "40:Enter"};
  args.insert(args.end(), run_case.options.begin(), run_case.options.end());
  std::string error;
  const auto options = host::parseOptions(args, error);
  ASSERT_TRUE(options) << error;
  std::string blaster = run_case.blaster;
  std::vector<char*> environment = {blaster.empty() ? nullptr : blaster.data(), nullptr};
  auto config = host::machineConfig(*options, environment.data(), error);
  ASSERT_TRUE(config) << error;
  config->fast_paths = fast_paths;

  machine::Machine pc(*config);
  host::TraceWriter trace;
  ASSERT_TRUE(trace.open((out / "trace.jsonl").string()));
  pc.setTrace(&trace);
  host::HeadlessHost headless;
  auto directory = host::CaptureDirectory::claim(out / "capture", error);
  ASSERT_TRUE(directory) << error;
  host::CaptureRecorder capture(std::move(*directory), headless);
  pc.setFrontend(&capture);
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
  ScratchDirectory dir;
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
