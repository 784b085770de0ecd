// The page's live view of a run: the card's bytes made small for drawing,
// the DAC entries written between two looks, a run begun again from
// power-on, and the lists a view asks for from where its copy ends.
#include "host/inspect/run_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/inspect/timeline_detail.hpp"
#include "host/session/session.hpp"
#include "machine/machine.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/scratch_directory.hpp"
#include "unit/host/inspect/headless_run.hpp"

namespace morvo::test {
namespace {

using machine::Nanoseconds;
using test::PrintTo;
constexpr Nanoseconds kSecond = machine::kNanosecondsPerSecond;

// Lowest and highest of every kBucket bytes, worked out plainly.
std::vector<uint8_t> envelopeOf(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> pairs;
  for (std::size_t at = 0; at < bytes.size(); at += host::SoundEnvelope::kBucket) {
    const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                          bytes.size(), at + host::SoundEnvelope::kBucket));
    const auto [low, high] =
        std::minmax_element(bytes.begin() + static_cast<std::ptrdiff_t>(at), last);
    pairs.push_back(*low);
    pairs.push_back(*high);
  }
  return pairs;
}

struct PieceCase {
  std::string name;
  std::vector<std::size_t> pieces;  // the bytes of each call, played one after another
};

const PieceCase kPieces[] = {
    {"one_call", {1000}},
    {"calls_across_buckets", {10, 54, 1, 63, 200, 672}},
    {"calls_on_bucket_edges", {64, 128, 64, 744}},
};

class SoundEnvelopePieces : public testing::TestWithParam<PieceCase> {};

TEST_P(SoundEnvelopePieces, AreTheEnvelopeOfAllTheBytes) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 % 251));
  constexpr uint32_t kRate = 10'000;
  host::SoundEnvelope envelope;
  std::size_t played = 0;
  for (const std::size_t piece : GetParam().pieces) {
    played += piece;
    envelope.add(static_cast<Nanoseconds>(played - 1) * kSecond / kRate,
                 bytes.data() + played - piece, piece, kRate, 1);
  }
  EXPECT_EQ(envelope.pairs(), envelopeOf(bytes));
  ASSERT_EQ(envelope.stretches().size(), 1u);
  EXPECT_EQ(envelope.stretches()[0].start, 0);
  EXPECT_EQ(envelope.stretches()[0].frames, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Envelope, SoundEnvelopePieces, testing::ValuesIn(kPieces),
                         caseName<PieceCase>);

TEST(SoundEnvelope, AGapOrAnotherRateBeginsAStretchAndStereoTakesBothChannels) {
  host::SoundEnvelope envelope;
  const std::vector<uint8_t> mono(100, 0x80);
  envelope.add(kSecond, mono.data(), mono.size(), 1000, 1);
  envelope.add(3 * kSecond, mono.data(), mono.size(), 1000, 1);  // a second later than due
  const std::vector<uint8_t> stereo = {0x10, 0xF0, 0x20, 0x30};
  envelope.add(3 * kSecond + kSecond / 2000, stereo.data(), stereo.size(), 2000, 2);
  ASSERT_EQ(envelope.stretches().size(), 3u);
  EXPECT_EQ(envelope.stretches()[1].first_pair, 2u);
  EXPECT_EQ(envelope.stretches()[2].first_pair, 4u);
  EXPECT_EQ(envelope.stretches()[2].frames, 2u);
  EXPECT_EQ(std::vector<uint8_t>(envelope.pairs().end() - 2, envelope.pairs().end()),
            (std::vector<uint8_t>{0x10, 0xF0}));
}

// The shipped run watched live, as the page watches it.
host::SessionSettings shippedRun() {
  host::SessionSettings settings;
  settings.machine.start_seconds = 10 * 3600;
  settings.machine.current_directory = MORVO_SOURCE_DIR "/assets";
  settings.machine.environment = {"BLASTER=A220 I7 D1 H5 T6"};
  return settings;
}

std::vector<int> markedIn(const std::string& look) {
  const std::size_t at = look.find("\"palette_marked\":[");
  std::vector<int> marked;
  std::string list = look.substr(at + 18, look.find(']', at) - at - 18);
  for (std::size_t from = 0; from < list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    marked.push_back(std::stoi(list.substr(from, comma - from)));
    from = comma + 1;
  }
  return marked;
}

TEST(RunView, MarksTheDacEntriesWrittenBetweenLooksAndHearsTheCard) {
  host::Session session(shippedRun());
  host::RunView view;
  session.addTraceReader(view);
  session.setSinks(&view);
  session.advanceTo(5 * kSecond);
  view.look(session.machine());
  // The picture's colour map is loaded between the sound and the hold.
  session.advanceTo(19 * kSecond);
  const std::string after_load = view.look(session.machine());
  std::vector<int> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(markedIn(after_load), all);
  EXPECT_EQ(view.look(session.machine()), after_load) << "the marks stay while time stands";
  session.step();
  EXPECT_TRUE(markedIn(view.look(session.machine())).empty());

  // Every byte of the sound file's data, each once: the card played them.
  const std::string wav = textOf(shippedAsset("brox.wav"));
  const std::size_t data = wav.find("data");
  uint32_t length = 0;
  std::memcpy(&length, wav.data() + data + 4, 4);
  const std::vector<uint8_t> bytes(wav.begin() + static_cast<std::ptrdiff_t>(data + 8),
                                   wav.begin() + static_cast<std::ptrdiff_t>(data + 8 + length));
  // The card is idle between most of its blocks: a stretch ends there.
  std::vector<uint8_t> expected;
  std::size_t played = 0;
  for (const host::SoundEnvelope::Stretch& stretch : view.sound().stretches()) {
    EXPECT_EQ(stretch.first_pair * 2, expected.size());
    EXPECT_EQ(stretch.rate_hz, 1'000'000u / (256 - 165));
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(played);
    const std::vector<uint8_t> piece =
        envelopeOf({from, from + static_cast<std::ptrdiff_t>(stretch.frames)});
    expected.insert(expected.end(), piece.begin(), piece.end());
    played += stretch.frames;
  }
  EXPECT_EQ(played, length);
  EXPECT_GT(view.sound().stretches().size(), 1u);
  EXPECT_LE(view.sound().stretches().size(), view.timeline().sound_blocks.size());
  EXPECT_EQ(view.sound().pairs(), expected);
}

TEST(RunView, BeginsAgainWithARunFromPowerOn) {
  host::Session session(shippedRun());
  session.setRewindable([](std::string&) { return true; });
  host::RunView view;
  session.addTraceReader(view);
  session.setSinks(&view);
  session.advanceTo(22 * kSecond);
  const int first = view.run();
  const host::Timeline at22 = view.timeline();
  std::string refusal;
  ASSERT_TRUE(session.seek(12 * kSecond, refusal)) << refusal;
  EXPECT_GT(view.run(), first);
  EXPECT_TRUE(view.timeline().melt_blocks.empty());
  session.advanceTo(22 * kSecond);
  EXPECT_TRUE(view.timeline() == at22);
}

TEST(TimelineDetail, GivesTheListsFromWhereTheViewsCopyEnds) {
  host::TimelineBuilder live;
  ScratchDirectory dir;
  runHeadless(shippedAsset("").parent_path(), {"--keys", "40:Enter"}, dir / "trace.jsonl", {&live});
  const host::Timeline& timeline = live.timeline();
  const std::string all = host::timelineDetailJson(1, timeline, {}, {}, nullptr);
  const std::string rest = host::timelineDetailJson(
      1, timeline, {.prints = timeline.prints.size(), .melt_blocks = 2999, .keys = 1}, {}, nullptr);
  const auto count = [](const std::string& json, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = json.find(what); at != std::string::npos; at = json.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_NE(rest.find("\"prints\":[],"), std::string::npos);
  EXPECT_NE(rest.find("\"keys\":[],"), std::string::npos);
  const std::size_t melt = rest.find("\"melt_blocks\":[[");
  ASSERT_NE(melt, std::string::npos);
  EXPECT_EQ(rest.substr(melt, rest.find("]]", melt) - melt).find("],["), std::string::npos)
      << "one block: the last";
  EXPECT_EQ(count(all, ",3000,"), 1u) << "the last melt step is listed";
  EXPECT_NE(all.find("\"keys\":[[40."), std::string::npos);
}

}  // namespace
}  // namespace morvo::test
