#include "machine/dos_clock.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

int hundredthsOf(const TimeOfDay& t) {
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

TEST(DosClock, TimeFromTicksFollowsDosConversion) {
  struct Case {
    uint32_t ticks;
    TimeOfDay expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},           {1, {0, 0, 0, 5}},        {18, {0, 0, 0, 98}},
      {19, {0, 0, 1, 4}},          {65543, {0, 59, 59, 98}}, {65544, {1, 0, 0, 3}},
      {1573039, {23, 59, 59, 94}},
  };
  for (const Case& c : cases) {
    const TimeOfDay t = DosClock::timeFromTicks(c.ticks);
    EXPECT_EQ(hundredthsOf(t), hundredthsOf(c.expected)) << "ticks " << c.ticks;
  }
}

TEST(DosClock, ReadingsStepByFiveOrSixHundredthsOncePerTick) {
  const DosClock clock(0.0);
  int changes = 0;
  int previous = hundredthsOf(clock.timeAt(0));
  for (Nanoseconds t = 0; t <= kNanosecondsPerSecond * 10; t += 1'000'000) {
    const int now = hundredthsOf(clock.timeAt(t));
    if (now != previous) {
      EXPECT_TRUE(now - previous == 5 || now - previous == 6) << now - previous;
      ++changes;
    }
    previous = now;
  }
  // 1193182 / 65536 ticks a second.
  EXPECT_EQ(changes, 182);
}

TEST(DosClock, StartsAtTheGivenTimeOfDay) {
  const DosClock clock(12 * 3600.0 + 34 * 60 + 56.5);
  const TimeOfDay t = clock.timeAt(0);
  EXPECT_EQ(t.hours, 12);
  EXPECT_EQ(t.minutes, 34);
  EXPECT_EQ(t.seconds, 56);
  EXPECT_NEAR(t.hundredths, 50, 6);
}

TEST(DosClock, StartInTheLastMomentsOfTheDayStandsAtItsLastTick) {
  for (const double start : {86399.92, 86399.99}) {
    const DosClock clock(start);
    EXPECT_EQ(clock.ticksAt(0), DosClock::kTicksPerDay - 1) << start;
    EXPECT_EQ(clock.timeAt(0).hours, 23);
  }
}

TEST(DosClock, FallsBackToZeroAtMidnight) {
  const DosClock clock(86399.8);  // the day has 1573040 ticks, 86399.95 s
  EXPECT_EQ(clock.timeAt(0).hours, 23);
  const TimeOfDay after = clock.timeAt(kNanosecondsPerSecond / 5);
  EXPECT_EQ(hundredthsOf(after) < 20, true) << hundredthsOf(after);
}

TEST(DosClock, TickKnowsWhenTheNextTickBegins) {
  struct Case {
    double start_seconds;
    Nanoseconds t;
  };
  // Noon, a start on a tick's first nanosecond, the day's last tick and its
  // wrap to 0, a whole day later.
  const Case cases[] = {
      {43200.0, 0},
      {43200.0, 123'456'789},
      {0.0, 0},
      {0.0, 54'925'401},
      {86399.99, 0},
      {86399.8, 150'000'000},
      {43200.0, 86'400 * kNanosecondsPerSecond},
  };
  for (const Case& c : cases) {
    const DosClock clock(c.start_seconds);
    const DosClock::Tick tick = clock.tickAt(c.t);
    EXPECT_EQ(tick.ticks, clock.ticksAt(c.t));
    EXPECT_EQ(hundredthsOf(tick.time), hundredthsOf(clock.timeAt(c.t)));
    ASSERT_GT(tick.next_at, c.t);
    EXPECT_EQ(clock.ticksAt(tick.next_at - 1), tick.ticks) << c.start_seconds << " " << c.t;
    EXPECT_EQ(clock.ticksAt(tick.next_at), (tick.ticks + 1) % DosClock::kTicksPerDay)
        << c.start_seconds << " " << c.t;
  }
}

}  // namespace
}  // namespace morvo::machine
