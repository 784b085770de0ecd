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

// The ring's words, head and tail move as the BIOS's do: a key read stays
// in its word, the tail wraps after the sixteenth, and the ring is full with
// fifteen keys.
TEST(KeyboardBuffer, StateShowsTheRingAsTheBiosKeepsIt) {
  KeyboardBuffer buffer;
  buffer.type({'a', 30});
  buffer.type({0, 59});
  buffer.type({'c', 46});
  EXPECT_EQ(buffer.takeCharacter(), 'a');
  EXPECT_EQ(buffer.takeCharacter(), 0);
  KeyboardBuffer::State state = buffer.state();
  EXPECT_EQ(state.head, 2u);
  EXPECT_EQ(state.tail, 3u);
  EXPECT_EQ(state.keys, 1u);
  EXPECT_EQ(state.held_scan_code, 59);
  EXPECT_EQ(state.slots[0], (Keystroke{'a', 30})) << "a key read keeps its word";
  EXPECT_EQ(state.slots[2], (Keystroke{'c', 46}));

  for (int i = 0; i < 20; ++i) buffer.type({static_cast<uint8_t>('d' + i), 0});
  state = buffer.state();
  EXPECT_EQ(state.keys, KeyboardBuffer::kCapacity);
  EXPECT_EQ(state.tail, 1u) << "the tail wrapped and stops right behind the head";
  EXPECT_EQ(state.slots[15], (Keystroke{'p', 0}));
  EXPECT_EQ(state.slots[0], (Keystroke{'q', 0}));

  buffer.flush();
  state = buffer.state();
  EXPECT_EQ(state.head, state.tail);
  EXPECT_EQ(state.keys, 0u);
  EXPECT_FALSE(state.held_scan_code);
}

}  // namespace
}  // namespace morvo::machine
