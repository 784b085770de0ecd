#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvo::machine {
namespace {

TEST(KeyboardBuffer, DeliversOldestFirstAndDropsBeyondFifteen) {
  KeyboardBuffer buffer;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(buffer.type({static_cast<uint8_t>('a' + i), 0}), i < 15) << i;
  }
  EXPECT_EQ(buffer.size(), 15u);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(buffer.takeKey(), std::vector<uint8_t>{static_cast<uint8_t>('a' + i)});
  }
  EXPECT_TRUE(buffer.takeKey().empty());
}

// A key without a character code reads as two characters, 0 and the scan
// code; taking the 0 alone leaves the scan code as the next read.
TEST(KeyboardBuffer, KeyWithoutACharacterIsTwoCharacters) {
  KeyboardBuffer buffer;
  buffer.type({0, 59});
  buffer.type({'a', 30});
  EXPECT_EQ(buffer.takeCharacter(), 0);
  EXPECT_FALSE(buffer.empty());
  EXPECT_EQ(buffer.takeCharacter(), 59);
  EXPECT_EQ(buffer.takeCharacter(), 'a');
  EXPECT_EQ(buffer.takeCharacter(), std::nullopt);

  buffer.type({0, 72});
  buffer.type({0, 80});
  EXPECT_EQ(buffer.takeKey(), (std::vector<uint8_t>{0, 72}));
  EXPECT_EQ(buffer.takeCharacter(), 0);
  EXPECT_EQ(buffer.takeKey(), std::vector<uint8_t>{80});
  EXPECT_TRUE(buffer.empty());

  buffer.type({0, 59});
  EXPECT_EQ(buffer.takeCharacter(), 0);
  buffer.flush();
  EXPECT_TRUE(buffer.empty());
  EXPECT_TRUE(buffer.takeKey().empty());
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
  EXPECT_EQ(buffer.takeKey(), std::vector<uint8_t>{'a'});
  EXPECT_EQ(buffer.takeKey(), std::vector<uint8_t>{'b'});
  EXPECT_EQ(buffer.takeKey(), (std::vector<uint8_t>{0, 59}));
}

}  // namespace
}  // namespace morvo::machine
