#include "host/live/wall_clock_pacer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morvo::host {
namespace {

constexpr machine::Nanoseconds kMs = 1'000'000;

TEST(WallClockPacer, TheFirstCallSetsTheOrigin) {
  WallClockPacer pacer;
  EXPECT_EQ(pacer.delayFor(5 * kMs, 900 * kMs), 0);
  EXPECT_EQ(pacer.delayFor(19 * kMs, 902 * kMs), 12 * kMs);
}

TEST(WallClockPacer, SleepsWhileTheEmulatedPcIsAhead) {
  WallClockPacer pacer;
  pacer.delayFor(0, 0);
  // A busy wait: emulated time runs far ahead of the little host time it took.
  for (int refresh = 1; refresh <= 5; ++refresh) {
    const machine::Nanoseconds emulated = refresh * 14 * kMs;
    const machine::Nanoseconds wall = (refresh - 1) * 14 * kMs + kMs;
    EXPECT_EQ(pacer.delayFor(emulated, wall), 13 * kMs) << refresh;
  }
}

TEST(WallClockPacer, MakesUpASmallLagWithShorterSleeps) {
  WallClockPacer pacer;
  pacer.delayFor(0, 0);
  EXPECT_EQ(pacer.delayFor(14 * kMs, 24 * kMs), 0);  // 10 ms late
  EXPECT_EQ(pacer.delayFor(28 * kMs, 30 * kMs), 0);
  EXPECT_EQ(pacer.delayFor(42 * kMs, 31 * kMs), 11 * kMs);
}

TEST(WallClockPacer, ALongStallIsNotMadeUpInABurst) {
  WallClockPacer pacer;
  pacer.delayFor(0, 0);
  EXPECT_EQ(pacer.delayFor(14 * kMs, 500 * kMs), 0);
  // Counted from the stall's end, not from the start.
  EXPECT_EQ(pacer.delayFor(28 * kMs, 501 * kMs), 13 * kMs);
}

TEST(WallClockPacer, ALongerLagLimitMakesUpALongStall) {
  WallClockPacer pacer(2000 * kMs);
  pacer.delayFor(0, 0);
  EXPECT_EQ(pacer.delayFor(14 * kMs, 1000 * kMs), 0);
  // Still counted from the start: no sleep until emulated time has caught up.
  EXPECT_EQ(pacer.delayFor(990 * kMs, 1001 * kMs), 0);
  EXPECT_EQ(pacer.delayFor(1010 * kMs, 1002 * kMs), 8 * kMs);
}

TEST(WallClockPacer, TheLagLimitIsInclusive) {
  WallClockPacer kept;
  kept.delayFor(0, 0);
  kept.delayFor(0, WallClockPacer::kMaxLag_ns);
  EXPECT_EQ(kept.delayFor(WallClockPacer::kMaxLag_ns + 10 * kMs, WallClockPacer::kMaxLag_ns),
            10 * kMs);

  WallClockPacer reanchored;
  reanchored.delayFor(0, 0);
  reanchored.delayFor(0, WallClockPacer::kMaxLag_ns + 1);
  EXPECT_EQ(reanchored.delayFor(10 * kMs, WallClockPacer::kMaxLag_ns + 1), 10 * kMs);
}

TEST(WallClockPacer, MapsEmulatedAndWallTimesByItsAnchor) {
  WallClockPacer pacer;
  EXPECT_EQ(pacer.wallFor(7 * kMs), 7 * kMs);
  EXPECT_EQ(pacer.emulatedAt(7 * kMs), 7 * kMs);
  pacer.delayFor(14 * kMs, 900 * kMs);
  EXPECT_EQ(pacer.wallFor(64 * kMs), 950 * kMs);
  EXPECT_EQ(pacer.emulatedAt(950 * kMs), 64 * kMs);
  // A time that never comes is due at the last wall time there is.
  const machine::Nanoseconds last = std::numeric_limits<machine::Nanoseconds>::max();
  EXPECT_EQ(pacer.wallFor(last), last);
  EXPECT_EQ(pacer.wallFor(last - 800 * kMs), last);
}

}  // namespace
}  // namespace morvo::host
