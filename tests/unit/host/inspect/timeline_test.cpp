#include "host/inspect/timeline.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "host/inspect/timeline_json.hpp"

namespace morvo::host {
namespace {

using machine::Nanoseconds;
using machine::TraceEvent;

constexpr Nanoseconds kSecond = machine::kNanosecondsPerSecond;

Timeline timelineOf(std::initializer_list<TraceEvent> events) {
  TimelineBuilder builder;
  for (const TraceEvent& e : events) builder.event(e);
  return builder.timeline();
}

// Stages begin at their events and end where the next begins; times are
// cut to the microsecond; an unfinished run's last stage has no end yet.
TEST(Timeline, StagesBeginAtTheirEventsAndLastUntilTheNext) {
  const Timeline timeline = timelineOf({
      {0, TraceEvent::Start{"12:00:00.00"}},
      {1'000, TraceEvent::Mode{0x13}},
      {2 * kSecond + 999, TraceEvent::Print{5, 4, 8, " l", true}},
      {3 * kSecond + 1'999, TraceEvent::Out{0x226, 1}},
      {4 * kSecond, TraceEvent::Clear{}},
      {4 * kSecond + 10, TraceEvent::Open{"vok^49.gif", 1}},
      {8 * kSecond, TraceEvent::Block{1, 10, 20, 1.0f, 1.0f}},
      {9 * kSecond, TraceEvent::Key{{27}}},
  });
  EXPECT_EQ(timelineJson(timeline),
            R"({"stages":[{"name":"text","start":0.000000,"end":3.000001},)"
            R"({"name":"sound","start":3.000001,"end":4.000000},)"
            R"({"name":"picture","start":4.000000,"end":4.000000},)"
            R"({"name":"hold","start":4.000000,"end":8.000000},)"
            R"({"name":"melt","start":8.000000,"end":null}],)"
            R"("decoding":{"start":4.000000,"end":4.000000},)"
            R"("counts":{"prints":1,"sound_blocks":0,"melt_blocks":1,"ticks":163,"keys":1},)"
            R"("end":null,"message":null})");
  EXPECT_EQ(timeline.prints[0].t, 2 * kSecond);
  EXPECT_EQ(timeline.last_t, 9 * kSecond);
}

// The hold lasts its six seconds before the first block when the picture
// took long enough; the end closes the last stage and the decoding, and
// nothing after it counts.
TEST(Timeline, TheEndClosesTheRunAndTheHoldKeepsItsLength) {
  const Timeline timeline = timelineOf({
      {0, TraceEvent::Start{"12:00:00.00"}},
      {1 * kSecond, TraceEvent::Message{"Bad Wave File Format"}},
      {2 * kSecond, TraceEvent::Clear{}},
      {3 * kSecond, TraceEvent::Open{"vok^49.gif", 1}},
      {10 * kSecond, TraceEvent::Block{1, 10, 20, 1.0f, 1.0f}},
      {11 * kSecond, TraceEvent::Clear{}},
      {12 * kSecond, TraceEvent::Message{"second"}},
      {13 * kSecond, TraceEvent::End{"escape"}},
      {14 * kSecond, TraceEvent::Clear{}},
  });
  ASSERT_EQ(timeline.stages.size(), 6u);
  EXPECT_EQ(timeline.stages[2].span, (Timeline::Span{2 * kSecond, 4 * kSecond}));
  EXPECT_EQ(timeline.stages[3].span, (Timeline::Span{4 * kSecond, 10 * kSecond}));
  EXPECT_EQ(timeline.stages[5].span, (Timeline::Span{11 * kSecond, 13 * kSecond}));
  EXPECT_EQ(timeline.decoding, (Timeline::Span{3 * kSecond, 4 * kSecond}));
  EXPECT_EQ(timeline.message, "Bad Wave File Format");
  EXPECT_EQ(timeline.end, (Timeline::End{13 * kSecond, "escape"}));
  EXPECT_EQ(timeline.last_t, 13 * kSecond);
}

// The card's place is learnt from its reset; each block takes the DMA
// channel's programming, the rate of the time constant and the mixer's
// stereo bit; a word channel's address counts words.
TEST(Timeline, SoundBlocksComeFromTheCardsAndTheChannelsPorts) {
  TimelineBuilder builder;
  Nanoseconds t = 0;
  const auto outs = [&](std::initializer_list<std::pair<int, int>> writes) {
    for (const auto& [port, value] : writes) {
      builder.event(
          {t += 1000, TraceEvent::Out{static_cast<uint16_t>(port), static_cast<uint8_t>(value)}});
    }
  };
  const auto dsp = [&](std::initializer_list<int> bytes) {
    for (const int b : bytes) outs({{0x24C, b}});
  };
  const auto programByteChannel = [&] {
    outs({{0x0A, 0x05},
          {0x0C, 0},
          {0x0B, 0x49},
          {0x02, 0x00},
          {0x02, 0x01},
          {0x83, 0x02},
          {0x03, 0x09},
          {0x03, 0x00},
          {0x0A, 0x01}});
  };
  builder.event({0, TraceEvent::Start{"12:00:00.00"}});
  programByteChannel();
  dsp({0x14, 0x09, 0x00});
  EXPECT_TRUE(builder.timeline().sound_blocks.empty()) << "no card is known before its reset";

  outs({{0x246, 1}, {0x246, 0}});
  builder.event({t += 1000, TraceEvent::In{.port = 0x24A, .value = 0xAA}});
  dsp({0x40, 0xA5});
  outs({{0x244, 0x0E}, {0x245, 0x02}});
  programByteChannel();
  dsp({0x14, 0x09, 0x00});
  const Nanoseconds first = t;
  outs({{0xD4, 0x05},
        {0xD8, 0},
        {0xC4, 0x10},
        {0xC4, 0x00},
        {0x8B, 0x03},
        {0xC6, 0xFF},
        {0xC6, 0x01},
        {0xD4, 0x01}});
  dsp({0x48, 0xFF, 0x03, 0x91});

  const std::vector<SoundTransfers::Block> expected = {
      {first, 1, 0x20100, 10, 10, 1'000'000 / 91, true},
      {t, 5, 0x20020, 0x1FF + 1, 0x3FF + 1, 1'000'000 / 91, true},
  };
  EXPECT_EQ(builder.timeline().sound_blocks, expected);
}

}  // namespace
}  // namespace morvo::host
