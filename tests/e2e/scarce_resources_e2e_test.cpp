// End-to-end runs of the binary on a host short of threads or memory, made
// so by a preloaded library at a point the test chooses: a capture without
// worker threads is still written whole, and memory that runs out ends the
// run with one line, exit 71 and its outputs whole as far as they got.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/outputs/wav_file.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"

namespace morvo::test {
namespace {

namespace fs = std::filesystem;

// The binary with the library in front of its allocator and threads, set
// by `scarcity` (see tests/preload/scarce_resources.cpp).
std::vector<std::string> scarceEnvironment(const std::vector<std::string>& scarcity) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin",
                                          "LD_PRELOAD=" MORVO_SCARCE_RESOURCES,
                                          "ASAN_OPTIONS=verify_asan_link_order=0"};
  environment.insert(environment.end(), scarcity.begin(), scarcity.end());
  return environment;
}

struct CaptureRun {
  ScratchDirectory dir;
  BinaryRun run;
  explicit CaptureRun(const std::vector<std::string>& environment) {
    fs::create_directories(dir / "data");
    for (const char* name : {"brox.wav", "vok^49.gif"}) {
      fs::copy_file(shippedAsset(name), dir / "data" / name);
    }
    std::vector<std::string> args = headlessArgs(dir / "data", capture(), trace());
    args.insert(args.end(), {"--keys", "40:Enter"});
    run = runBinary(args, environment);
  }
  fs::path capture() const { return dir / "cap"; }
  fs::path trace() const { return dir / "trace.jsonl"; }
};

TEST(ScarceThreads, ACaptureWithoutWorkerThreadsIsWrittenOnTheRunsOwnThread) {
  const CaptureRun plain({"PATH=/usr/bin:/bin"});
  const CaptureRun threadless(scarceEnvironment({"SCARCE_THREADS=none"}));
  ASSERT_EQ(plain.run.exit_code, 0) << plain.run.standard_error;
  EXPECT_EQ(threadless.run.exit_code, 0) << threadless.run.standard_error;
  EXPECT_EQ(threadless.run.standard_error, "");
  const std::vector<Frame> frames = framesOf(plain.capture());
  const std::vector<Frame> written = framesOf(threadless.capture());
  ASSERT_EQ(written.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(written[i].path.filename(), frames[i].path.filename());
    EXPECT_TRUE(bytesOf(written[i].path) == bytesOf(frames[i].path)) << frames[i].path.filename();
  }
  EXPECT_TRUE(bytesOf(threadless.capture() / "audio.wav") ==
              bytesOf(plain.capture() / "audio.wav"));
  EXPECT_TRUE(bytesOf(threadless.trace()) == bytesOf(plain.trace()));
}

struct MemoryCase {
  std::string name;
  std::string where;  // SCARCE_MEMORY_IN
  // SCARCE_MEMORY_AFTER: well into the run, where the picture shows and
  // the sound has started. The run's own thread asks for little, as the
  // capture's pictures are filled again once their files are written.
  std::string after;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class ScarceMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(ScarceMemory, EndsTheRunWithOneLineExit71AndWholeOutputs) {
  const CaptureRun r(scarceEnvironment(
      {"SCARCE_MEMORY_AFTER=" + GetParam().after, "SCARCE_MEMORY_IN=" + GetParam().where}));
  EXPECT_EQ(r.run.exit_code, 71) << r.run.standard_error;
  EXPECT_EQ(std::count(r.run.standard_error.begin(), r.run.standard_error.end(), '\n'), 1)
      << r.run.standard_error;
  EXPECT_NE(r.run.standard_error.find("morvo: out of memory"), std::string::npos)
      << r.run.standard_error;
  // The trace ends at a whole line, the last one written.
  const std::vector<TraceEvent> trace = readTrace(r.trace());
  EXPECT_GT(trace.size(), 100u);
  const std::vector<uint8_t> text = bytesOf(r.trace());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<Frame> frames = framesOf(r.capture());
  EXPECT_FALSE(frames.empty());
  for (const Frame& f : frames) EXPECT_GT(readPng(f.path).width, 0) << f.path << " is no PNG";
  const std::vector<uint8_t> audio = bytesOf(r.capture() / "audio.wav");
  const auto wav = host::readWav(audio);
  ASSERT_TRUE(wav);
  const auto header = host::wavHeader(wav->format, static_cast<uint32_t>(wav->data.size()));
  EXPECT_TRUE(std::equal(header.begin(), header.end(), audio.begin()));
  EXPECT_EQ(audio.size() - host::kWavHeaderBytes - wav->data.size(), wav->data.size() % 2);
}

INSTANTIATE_TEST_SUITE_P(ScarceResources, ScarceMemory,
                         ::testing::Values(MemoryCase{"OnTheRunsThread", "run", "5000000"},
                                           MemoryCase{"OnTheFrameWritersThreads", "workers",
                                                      "20000000"}),
                         caseName<MemoryCase>);

}  // namespace
}  // namespace morvo::test
