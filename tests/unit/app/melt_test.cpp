#include "app/melt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/presentation.hpp"
#include "app/random_source.hpp"
#include "platform/display.hpp"
#include "support/harness.hpp"

namespace morvo::app {
namespace {

// Keeps the frame buffer as the last melt step left it.
struct PictureKeeper : test::RecordingTrace {
  machine::Machine* machine = nullptr;
  std::vector<uint8_t> picture;
  void event(const machine::TraceEvent& event) override {
    RecordingTrace::event(event);
    const auto* block = event.as<machine::TraceEvent::Block>();
    if (!block || block->step != kMeltSteps) return;
    picture = test::windowBytes(machine->vga(), 64000);
  }
};

struct MeltRun {
  platform::EndReason reason = platform::EndReason::normal;
  std::vector<test::Event> blocks;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  bool credits = false;
  std::vector<test::Event> keys;
};

uint8_t patternAt(int x, int y) {
  return static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
}

MeltRun melt(const std::vector<machine::Keystroke>& typed_before,
             std::vector<machine::KeySchedule::Entry> scripted = {}) {
  test::TestPc pc;
  pc.config.keys = std::move(scripted);
  pc.build();
  PictureKeeper keeper;
  keeper.machine = &pc.pc();
  keeper.record_ports = false;
  pc.pc().setTrace(&keeper);
  MeltRun run;
  run.reason = pc.run([&] {
    resetProgramState();
    platform::setMode(platform::kMode13h);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) pc.pc().vga().setPixel(x, y, patternAt(x, y));
    }
    run.before = test::windowBytes(pc.pc().vga(), 64000);
    for (const auto& k : typed_before) pc.pc().keyboard().type(k);
    meltPicture();
  });
  run.blocks = keeper.only("block");
  run.after = keeper.picture;
  for (const auto& m : keeper.only("mode")) run.credits |= m.mode == 0x12;
  run.keys = keeper.only("key");
  return run;
}

TEST(Melt, MovesExactly3000BlocksThenShowsTheCredits) {
  const MeltRun run = melt({});
  ASSERT_EQ(run.blocks.size(), 3000u);
  EXPECT_EQ(run.blocks.front().step, 1);
  EXPECT_EQ(run.blocks.back().step, 3000);
  EXPECT_TRUE(run.credits);
  EXPECT_EQ(run.reason, platform::EndReason::eof);  // no key for the final wait
}

TEST(Melt, PositionsFollowTheRandomSourceFromTheClockReadings) {
  const MeltRun run = melt({});
  // The melt's own random source, drawn from the clock readings in order.
  app::randomState() = app::kRandomStartState;
  auto draw = [](float clock, int scale) {
    app::setRandomState(clock);
    return static_cast<int>(std::floor(static_cast<double>(app::nextRandom()) * scale));
  };
  for (const auto& b : run.blocks) {
    ASSERT_EQ(b.x, draw(b.clock1, 271)) << "step " << b.step;
    ASSERT_EQ(b.y, draw(b.clock2, 150)) << "step " << b.step;
  }
}

TEST(Melt, EdgesOfThePictureNeverChange) {
  const MeltRun run = melt({});
  ASSERT_EQ(run.after.size(), 64000u);
  for (std::size_t x = 0; x < 320; ++x) {
    EXPECT_EQ(run.after[x], run.before[x]) << "row 0, x " << x;
    EXPECT_EQ(run.after[199 * 320 + x], run.before[199 * 320 + x]) << "row 199, x " << x;
  }
  for (std::size_t y = 0; y < 200; ++y) {
    EXPECT_EQ(run.after[y * 320 + 319], run.before[y * 320 + 319]);
  }
  EXPECT_NE(run.after, run.before);
}

TEST(Melt, EscapeEndsAfterTheStepThatTakesIt) {
  for (const int k : {0, 1, 5}) {
    std::vector<machine::Keystroke> keys(static_cast<std::size_t>(k), machine::Keystroke{'x', 0});
    keys.insert(keys.begin() + k / 2, machine::Keystroke{0, 59});  // a two-character key too
    keys.push_back({27, 1});
    const MeltRun run = melt(keys);
    EXPECT_EQ(run.reason, platform::EndReason::escape);
    EXPECT_EQ(run.blocks.size(), static_cast<std::size_t>(k + 2));
    EXPECT_FALSE(run.credits);
  }
}

TEST(Melt, OtherKeysAreUsedUpAndDoNotEndTheFinalWait) {
  const MeltRun run = melt({{'a', 0}});
  EXPECT_EQ(run.blocks.size(), 3000u);
  EXPECT_EQ(run.reason, platform::EndReason::eof);
  ASSERT_EQ(run.keys.size(), 1u);
}

TEST(Melt, KeyTypedDuringTheCreditsEndsTheRun) {
  const MeltRun run = melt({}, {{60'000'000'000, {'k', 0}}});
  EXPECT_EQ(run.reason, platform::EndReason::normal);
  ASSERT_EQ(run.keys.size(), 1u);
  EXPECT_EQ(run.keys[0].codes, std::vector<uint8_t>{'k'});
}

TEST(Melt, LastsBetweenFourAndEightSecondsAtTheDefaultSpeedAndHalfAtTwice) {
  double length_s[2] = {0, 0};
  for (const int speed : {1, 2}) {
    test::TestPc pc;
    pc.config.speed = speed;
    pc.trace.record_ports = false;
    pc.run([&] {
      platform::setMode(platform::kMode13h);
      meltPicture();
    });
    const auto blocks = pc.trace.only("block");
    length_s[speed - 1] = machine::toSeconds(blocks.back().t - blocks.front().t);
  }
  EXPECT_GT(length_s[0], 4.0);
  EXPECT_LT(length_s[0], 8.0);
  EXPECT_NEAR(length_s[1], length_s[0] / 2, 0.05);
}

}  // namespace
}  // namespace morvo::app
