#include "platform/timed_waits.hpp"

#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace morvo::platform {
namespace {

struct Waited {
  machine::Nanoseconds length = 0;
  uint32_t ticks = 0;
};

template <typename Wait>
Waited measure(double start_seconds, Wait wait) {
  test::TestPc pc;
  pc.config.start_seconds = start_seconds;
  pc.build();
  const machine::Nanoseconds before = pc.pc().now();
  wait();
  Waited w;
  w.length = pc.pc().now() - before;
  w.ticks = pc.pc().clock().ticksAt(pc.pc().now()) - pc.pc().clock().ticksAt(before);
  return w;
}

constexpr double kNoon = 12 * 3600.0;
constexpr machine::Nanoseconds kTick = 54'925'494;  // 65536 / 1193182 s

TEST(Waits, ZeroOrNegativeDurationEndsAfterThreeReadings) {
  for (const double d : {0.0, -1.0}) {
    const Waited w = measure(kNoon, [d] { waitSeconds(d); });
    EXPECT_EQ(w.length, 3 * machine::Costs{}.clock_read_ns) << d;
  }
  const Waited s = measure(kNoon, [] { waitSecondsShort(0.0f); });
  EXPECT_EQ(s.length, 3 * machine::Costs{}.clock_read_ns);
}

TEST(Waits, ShortDurationLastsUntilTheClockNextChanges) {
  const Waited w = measure(kNoon, [] { waitSeconds(0.01f); });
  EXPECT_EQ(w.ticks, 1u);
  EXPECT_LE(w.length, kTick + 20'000);
}

TEST(Waits, LongWaitEndsWithinOneClockStepOfItsDuration) {
  for (const double d : {static_cast<double>(0.8f), 1.0, 6.0}) {
    const Waited w = measure(kNoon + 0.02, [d] { waitSeconds(d); });
    // Readings near noon are single-precision values 1/256 s apart.
    EXPECT_GE(w.length, static_cast<machine::Nanoseconds>((d - 0.06) * 1e9)) << d;
    EXPECT_LE(w.length, static_cast<machine::Nanoseconds>((d + 0.065) * 1e9)) << d;
  }
  const Waited s = measure(kNoon, [] { waitSecondsShort(0.1f); });
  EXPECT_GE(s.ticks, 2u);  // 0.1 s is two or three steps of 0.05 or 0.06
  EXPECT_LE(s.ticks, 3u);
}

TEST(Waits, MidnightEndsTheWaitAtOnce) {
  const Waited w = measure(86399.8, [] { waitSeconds(6.0); });
  EXPECT_LT(w.length, 200'000'000);
  const Waited s = measure(86399.8, [] { waitSecondsShort(6.0f); });
  EXPECT_LT(s.length, 200'000'000);
}

}  // namespace
}  // namespace morvo::platform
