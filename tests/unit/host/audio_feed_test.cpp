#include "host/live/audio_feed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

constexpr machine::Nanoseconds kMs = 1'000'000;
constexpr uint32_t kRate = 10'000;  // 100 us a sample: durations come out whole

std::vector<uint8_t> ramp(std::size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// The card plays `count` bytes starting at `start_ns`; it hands them over
// when the last one is due.
void cardPlays(AudioFeed& feed, const std::vector<uint8_t>& bytes, machine::Nanoseconds start_ns,
               int channels = 1) {
  const auto frames = static_cast<machine::Nanoseconds>(bytes.size()) / channels;
  const machine::Nanoseconds end_ns = start_ns + frames * machine::kNanosecondsPerSecond / kRate;
  feed.add(bytes.data(), bytes.size(), end_ns, end_ns);
}

TEST(AudioFeed, BackToBackBatchesAreQueuedExactlyAsPlayed) {
  AudioFeed feed(kRate, 1);
  const std::vector<uint8_t> first = ramp(512, 0);
  const std::vector<uint8_t> second = ramp(512, 100);
  const std::vector<uint8_t> third = ramp(300, 7);
  cardPlays(feed, first, 0);
  cardPlays(feed, second, 512 * kMs / 10);
  cardPlays(feed, third, 1024 * kMs / 10);
  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(feed.take(), expected);
  EXPECT_EQ(feed.pendingBytes(), 0u);
}

struct IdleCase {
  const char* name = "";
  machine::Nanoseconds idle_ns = 0;
  std::size_t silence_bytes = 0;
};

class AudioFeedIdle : public testing::TestWithParam<IdleCase> {};

TEST_P(AudioFeedIdle, IsHeardAsSilenceOnlyWithinASound) {
  AudioFeed feed(kRate, 1);
  const std::vector<uint8_t> first = ramp(100, 1);
  const std::vector<uint8_t> second = ramp(100, 50);
  cardPlays(feed, first, 0);
  cardPlays(feed, second, 10 * kMs + GetParam().idle_ns);
  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), GetParam().silence_bytes, AudioFeed::kSilence);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(feed.take(), expected);
}

INSTANTIATE_TEST_SUITE_P(Gaps, AudioFeedIdle,
                         testing::Values(IdleCase{"OneSample", kMs / 10, 0},
                                         IdleCase{"AtTheJoinLimit", 2 * kMs, 0},
                                         IdleCase{"TenMilliseconds", 10 * kMs, 100},
                                         IdleCase{"JustBelowTheEnd", 249 * kMs, 2490},
                                         IdleCase{"ANewSound", 250 * kMs, 0},
                                         IdleCase{"LongAfter", 5000 * kMs, 0}),
                         test::caseName<IdleCase>);

TEST(AudioFeed, StereoSilenceIsWholeFrames) {
  AudioFeed feed(kRate, 2);
  cardPlays(feed, ramp(200, 1), 0, 2);
  cardPlays(feed, ramp(200, 1), 10 * kMs + 11'550'000, 2);
  const std::vector<uint8_t> queued = feed.take();
  const auto silence = static_cast<std::size_t>(
      std::count(queued.begin() + 200, queued.end() - 200, AudioFeed::kSilence));
  EXPECT_EQ(silence, 2u * 115u);
  EXPECT_EQ(queued.size() % 2, 0u);
}

TEST(AudioFeed, StartsOnceAPrefillBeyondTheLargestBatchIsQueued) {
  AudioFeed feed(kRate, 1);
  cardPlays(feed, ramp(512, 0), 0);
  const std::size_t enough = feed.bytesFor(AudioFeed::kPrefill_ns) + 512;
  EXPECT_EQ(enough, 1012u);
  const machine::Nanoseconds now_ns = 52 * kMs;
  EXPECT_FALSE(feed.readyToStart(enough - 1, now_ns));
  EXPECT_TRUE(feed.readyToStart(enough, now_ns));
}

TEST(AudioFeed, AShortTailStartsWhenTheCardHasGoneQuiet) {
  AudioFeed feed(kRate, 1);
  cardPlays(feed, ramp(100, 0), 0);  // handed over at 10 ms
  EXPECT_FALSE(feed.readyToStart(100, 10 * kMs + AudioFeed::kTailWait_ns - 1));
  EXPECT_TRUE(feed.readyToStart(100, 10 * kMs + AudioFeed::kTailWait_ns));
  EXPECT_FALSE(feed.readyToStart(0, 10 * kMs + AudioFeed::kTailWait_ns));
}

TEST(AudioFeed, AnEmptyBatchChangesNothing) {
  AudioFeed feed(kRate, 1);
  cardPlays(feed, ramp(10, 0), 0);
  feed.add(nullptr, 0, 500 * kMs, 500 * kMs);
  EXPECT_EQ(feed.take(), ramp(10, 0));
}

}  // namespace
}  // namespace morvo::host
