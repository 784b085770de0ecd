#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

TEST(KeyboardBuffer, DeliversOldestFirstAndDropsBeyondFifteen) {
  KeyboardBuffer buffer;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(buffer.type({static_cast<uint8_t>('a' + i), 0}), i < 15) << i;
  }
  EXPECT_EQ(buffer.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer.take()->character, 'a' + i);
  EXPECT_FALSE(buffer.take().has_value());
}

TEST(KeySchedule, TypesEachKeyWhenItsTimeComes) {
  KeySchedule schedule({{300, {'b', 0}}, {100, {'a', 0}}, {300, {0, 59}}});
  KeyboardBuffer buffer;
  schedule.deliverUntil(99, buffer);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(schedule.nextAt(), 100);
  schedule.deliverUntil(100, buffer);
  EXPECT_EQ(buffer.size(), 1u);
  schedule.deliverUntil(1000, buffer);
  EXPECT_FALSE(schedule.pending());
  EXPECT_EQ(buffer.take()->character, 'a');
  EXPECT_EQ(buffer.take()->character, 'b');
  EXPECT_EQ(*buffer.take(), (Keystroke{0, 59}));
}

}  // namespace
}  // namespace morvo::machine
