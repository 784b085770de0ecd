// A run's timeline is the same whether it is built from the run's events as
// they happen or from its trace file read back, and it tells the run as
// the run went: checked on the shipped run against the sound file's own
// length and on runs that end early or fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/inspect/timeline.hpp"
#include "host/inspect/timeline_json.hpp"
#include "host/inspect/trace_reader.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/scratch_directory.hpp"
#include "unit/host/inspect/headless_run.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

struct RunCase {
  std::string name;
  std::vector<std::string> options;
  bool with_picture = true;
  std::string blaster;
  std::vector<std::string> stages;
  std::string reason;
  std::string message;
  int sound_channel = 1;  // of every sound block; -1: no block
};

const std::vector<std::string> kAllStages = {"text", "sound", "picture", "hold", "melt", "credits"};

const RunCase kRuns[] = {
    {"shipped", {"--keys", "40:Enter"}, true, "", kAllStages, "normal", ""},
    {"escape_during_melt",
     {"--keys", "21:Esc"},
     true,
     "",
     {"text", "sound", "picture", "hold", "melt"},
     "escape",
     ""},
    {"missing_picture",
     {"--keys", "40:Enter"},
     false,
     "",
     {"text", "sound", "picture"},
     "failure",
     "Not a GIF87a file."},
    {"no_card",
     {"--no-sb"},
     true,
     "",
     {"text", "sound"},
     "failure",
     "No BLASTER Environment Variable Set!",
     -1},
    {"card_elsewhere",
     {"--sb-port", "240", "--sb-dma", "3", "--speed", "3", "--keys", "40:Enter"},
     true,
     "",
     kAllStages,
     "normal",
     "",
     3},
};

// The bytes of the data chunk of a WAV file, from its own chunk headers.
uint32_t wavDataLength(const std::filesystem::path& path) {
  const std::string bytes = textOf(path);
  const auto word = [&](std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + word(at + 4)) {
    if (bytes.compare(at, 4, "data") == 0) return word(at + 4);
  }
  return 0;
}

class TimelineOfRuns : public testing::TestWithParam<RunCase> {};

TEST_P(TimelineOfRuns, LiveAndReadBackAgreeAndTellTheRun) {
  const RunCase& run = GetParam();
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::copy_file(shippedAsset("brox.wav"), dir / "data" / "brox.wav");
  if (run.with_picture) {
    std::filesystem::copy_file(shippedAsset("vok^49.gif"), dir / "data" / "vok^49.gif");
  }
  host::TimelineBuilder live;
  runHeadless(dir / "data", run.options, dir / "trace.jsonl", {&live}, nullptr, run.blaster);

  std::string error;
  const auto events = host::readTrace(textOf(dir / "trace.jsonl"), error);
  ASSERT_TRUE(events) << error;
  host::TimelineBuilder read_back;
  for (const machine::TraceEvent& e : *events) read_back.event(e);
  const host::Timeline& timeline = live.timeline();
  EXPECT_TRUE(read_back.timeline() == timeline);
  EXPECT_EQ(host::timelineJson(read_back.timeline()), host::timelineJson(timeline));

  std::vector<std::string> stages;
  for (const host::Timeline::Stage& stage : timeline.stages) {
    stages.push_back(stage.name);
    ASSERT_TRUE(stage.span.end) << stage.name << " never ends";
    EXPECT_LE(stage.span.start, *stage.span.end) << stage.name;
  }
  EXPECT_EQ(stages, run.stages);
  for (std::size_t i = 1; i < timeline.stages.size(); ++i) {
    EXPECT_EQ(timeline.stages[i].span.start, *timeline.stages[i - 1].span.end);
  }
  ASSERT_TRUE(timeline.end);
  EXPECT_EQ(timeline.end->reason, run.reason);
  EXPECT_EQ(*timeline.stages.back().span.end, timeline.end->t);
  EXPECT_EQ(timeline.message.value_or(""), run.message);
  EXPECT_EQ(timeline.ticks, machine::DosClock(0).ticksAt(timeline.end->t));
  EXPECT_EQ(timeline.sound_blocks.empty(), run.sound_channel < 0);
  for (const host::SoundTransfers::Block& block : timeline.sound_blocks) {
    EXPECT_EQ(block.channel, run.sound_channel);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TimelineOfRuns, testing::ValuesIn(kRuns), caseName<RunCase>);

// The shipped run in detail: the sound's blocks add up to the sound file's
// data, each block where the player put it; the melt's 3000 blocks; the
// picture decoded before the hold; the key that ended it.
TEST(TimelineOfTheShippedRun, HoldsTheRunsBlocksKeysAndDecoding) {
  ScratchDirectory dir;
  host::TimelineBuilder live;
  runHeadless(shippedAsset("").parent_path(), {"--keys", "40:Enter"}, dir / "trace.jsonl", {&live});
  const host::Timeline& timeline = live.timeline();

  ASSERT_FALSE(timeline.sound_blocks.empty());
  uint64_t played = 0;
  for (const host::SoundTransfers::Block& block : timeline.sound_blocks) {
    played += block.dsp_length;
    EXPECT_EQ(block.channel, 1);
    EXPECT_EQ(block.length, block.dsp_length);
    EXPECT_EQ(block.address, 0x20100u);
    EXPECT_EQ(block.rate_hz, 1'000'000u / (256 - 165));
    EXPECT_FALSE(block.stereo);
  }
  EXPECT_EQ(played, wavDataLength(shippedAsset("brox.wav")));
  const host::Timeline::Stage& sound = timeline.stages[1];
  EXPECT_GE(timeline.sound_blocks.front().t, sound.span.start);
  EXPECT_LT(timeline.sound_blocks.back().t, *sound.span.end);

  ASSERT_EQ(timeline.melt_blocks.size(), 3000u);
  EXPECT_EQ(timeline.melt_blocks.front().step, 1);
  EXPECT_EQ(timeline.melt_blocks.front().t, timeline.stages[4].span.start);
  ASSERT_TRUE(timeline.decoding);
  EXPECT_GT(timeline.decoding->start, timeline.stages[2].span.start);
  EXPECT_EQ(timeline.decoding->end, timeline.stages[3].span.start);
  EXPECT_EQ(timeline.stages[4].span.start - timeline.stages[3].span.start,
            6 * machine::kNanosecondsPerSecond);

  ASSERT_EQ(timeline.keys.size(), 1u);
  EXPECT_EQ(timeline.keys[0].codes, std::vector<uint8_t>{13});
  EXPECT_GE(timeline.keys[0].t, 40 * machine::kNanosecondsPerSecond);
  EXPECT_EQ(timeline.prints.back().text, " shameless promotion: JOIN VARN PELLIX NEEDS YOU!");
}

}  // namespace
}  // namespace morvo::test
