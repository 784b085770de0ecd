#include "host/record/audio_timeline.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvo::host::record {
namespace {

constexpr machine::Nanoseconds kMs = 1'000'000;
constexpr uint8_t kIdle = AudioTimeline::kSilence;

std::vector<uint8_t> ramp(std::size_t count, uint8_t from = 1) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(from + i);
  return bytes;
}

// At 1000 Hz a frame lasts a millisecond, so positions read as times.
TEST(AudioTimeline, BatchesLieAtTheTimeTheyWerePlayedWithSilenceBefore) {
  AudioTimeline t(1000, 1);
  const std::vector<uint8_t> batch = ramp(4);
  t.add(batch.data(), batch.size(), 1000, 1, 13 * kMs);  // frames 10 to 13
  std::vector<uint8_t> want(10, kIdle);
  want.insert(want.end(), batch.begin(), batch.end());
  EXPECT_EQ(t.take(), want);
  EXPECT_EQ(t.frames(), 14);
}

TEST(AudioTimeline, LateReportsFollowOnAndLongPausesBecomeSilence) {
  struct Case {
    const char* name;
    machine::Nanoseconds second_end;
    std::size_t silence;
  };
  // The first batch is frames 0 to 3; the second, four frames, follows at
  // frame 4 when it ended at 7 ms.
  const Case cases[] = {
      {"follows at once", 7 * kMs, 0},
      {"reported late, within the join", 9 * kMs, 0},
      {"after an idle card", 17 * kMs, 10},
      {"reported before its place", 5 * kMs, 0},
  };
  for (const Case& c : cases) {
    AudioTimeline t(1000, 1);
    const std::vector<uint8_t> first = ramp(4, 1);
    const std::vector<uint8_t> second = ramp(4, 20);
    t.add(first.data(), first.size(), 1000, 1, 3 * kMs);
    t.add(second.data(), second.size(), 1000, 1, c.second_end);
    std::vector<uint8_t> want = first;
    want.insert(want.end(), c.silence, kIdle);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(t.take(), want) << c.name;
  }
}

TEST(AudioTimeline, FillLaysSilenceOnlyWhereNothingWasLaid) {
  AudioTimeline t(1000, 2);
  t.fillUntil(3 * kMs);
  EXPECT_EQ(t.take(), std::vector<uint8_t>(6, kIdle));
  t.fillUntil(2 * kMs);
  EXPECT_TRUE(t.take().empty());
  EXPECT_EQ(t.frames(), 3);
}

TEST(AudioTimeline, OtherFormatsTakeTheNearestFrame) {
  struct Case {
    const char* name;
    uint32_t rate_hz;
    int channels;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"twice the rate", 2000, 1, {1, 2, 3, 4}, {1, 3}},
      {"half the rate", 500, 1, {1, 2}, {1, 1, 2, 2}},
      {"stereo into mono", 1000, 2, {10, 20, 30, 41}, {15, 36}},
  };
  for (const Case& c : cases) {
    AudioTimeline t(1000, 1);
    const std::vector<uint8_t> first = {7};
    t.add(first.data(), first.size(), 1000, 1, 0);
    t.add(c.bytes.data(), c.bytes.size(), c.rate_hz, c.channels, c.want.size() * kMs);
    std::vector<uint8_t> want = first;
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(t.take(), want) << c.name;
  }
  AudioTimeline stereo(1000, 2);
  const std::vector<uint8_t> mono = {5, 6};
  stereo.add(mono.data(), mono.size(), 1000, 1, 1 * kMs);
  EXPECT_EQ(stereo.take(), (std::vector<uint8_t>{5, 5, 6, 6}));
}

}  // namespace
}  // namespace morvo::host::record
