#include "sound/dsp_access.hpp"

#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "sound/sound_state.hpp"
#include "sound_fixture.hpp"

namespace morvo::sound {
namespace {

using test::PrintTo;

using test::PortAccess;
using test::ScriptedCard;
using test::SoundPc;

constexpr machine::Nanoseconds kSecond = machine::kNanosecondsPerSecond;

// The clock reading the program takes at `time`, without charging for it.
float readingAt(const machine::Machine& m, machine::Nanoseconds time) {
  return platform::secondsOfDay(m.clock().timeAt(time));
}

TEST(ResetDsp, EmulatedCardAnswersAfterThePulse) {
  SoundPc pc;
  pc.build();
  bool answered = false;
  pc.run([&] {
    soundState.blaster.portBase = 0x220;
    answered = resetDsp();
  });
  EXPECT_TRUE(answered);

  const std::vector<PortAccess>& a = pc.log.accesses;
  ASSERT_GE(a.size(), 4u);
  EXPECT_EQ(a[0], test::outTo(0x226, 1));
  EXPECT_EQ(a[1], test::outTo(0x226, 0));
  // The wait counts clock steps of 0.05 or 0.06 s: two of them.
  const machine::Nanoseconds pulse = a[1].t - a[0].t;
  EXPECT_GT(pulse, 55'000'000);
  EXPECT_LT(pulse, 2 * 55'000'000 + 1'000'000);
  EXPECT_EQ(a.back(), (PortAccess{false, 0x22A, 0xAA}));
  EXPECT_EQ(a.back().count, 1);
  EXPECT_EQ(pc.log.readsOf(0x22A), 1);
  EXPECT_EQ(a[a.size() - 2], (PortAccess{false, 0x22E, 0xFF}));
}

TEST(ResetDsp, ResetFollowsThePortBase) {
  SoundPc pc;
  pc.pc.config.sb_port = 0x240;
  pc.build();
  bool at240 = false;
  bool at220 = true;
  pc.run([&] {
    soundState.blaster.portBase = 0x240;
    at240 = resetDsp();
    soundState.blaster.portBase = 0x220;
    at220 = resetDsp();
  });
  EXPECT_TRUE(at240);
  EXPECT_FALSE(at220);
}

struct Answer {
  const char* name;
  uint8_t status;  // what 22Eh gives on every read
  uint8_t data;    // what 22Ah gives
  bool result;
  int data_reads;
};

class ResetAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(ResetAnswer, DecidesTheResult) {
  const Answer& c = GetParam();
  SoundPc pc;
  ScriptedCard card;
  card.reply = [&c](uint16_t offset) { return offset == 0x0A ? c.data : c.status; };
  pc.replaceCard(card);
  bool result = !c.result;
  machine::Nanoseconds poll_started = 0;
  machine::Nanoseconds poll_ended = 0;
  card.written = [&](uint16_t offset, uint8_t value) {
    if (offset == 6 && value == 0) poll_started = pc.now();
  };
  pc.run([&] {
    soundState.blaster.portBase = 0x220;
    result = resetDsp();
    poll_ended = pc.now();
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(pc.log.readsOf(0x22A), c.data_reads);
  EXPECT_GE(pc.log.readsOf(0x22E), 1);
  if (c.status & 0x80) {
    EXPECT_EQ(pc.log.readsOf(0x22E), 1) << "one pass when the card answers at once";
  } else {
    const machine::Nanoseconds waited = poll_ended - poll_started;
    EXPECT_GT(waited, kSecond - 60'000'000) << "no sooner than the clock passes a second";
    EXPECT_LT(waited, kSecond + 60'000'000);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ResetAnswer,
                         ::testing::Values(Answer{"AAh at once", 0xFF, 0xAA, true, 1},
                                           Answer{"another byte", 0xFF, 0x55, false, 1},
                                           Answer{"bit 7 alone counts", 0x80, 0xAA, true, 1},
                                           Answer{"never", 0x7F, 0xAA, false, 0}),
                         test::caseName<Answer>);

TEST(ResetDsp, TimeOutOnTheSamePassAsTheAnswerWins) {
  SoundPc pc;
  ScriptedCard card;
  pc.replaceCard(card);
  const machine::Costs costs;
  float start = 0;
  // The program reads the clock right after this write, and right before
  // each read of the status.
  card.written = [&](uint16_t offset, uint8_t value) {
    if (offset == 6 && value == 0) {
      start = readingAt(pc.pc.pc(), pc.now() + costs.port_access_ns);
    }
  };
  // Bit 7 comes up on the very pass whose clock reading is the first past
  // the second.
  card.reply = [&](uint16_t offset) -> uint8_t {
    if (offset != 0x0E) return 0xAA;
    const float reading = readingAt(pc.pc.pc(), pc.now() - costs.clock_read_ns);
    return static_cast<double>(reading) - start > 1.0 ? 0xFF : 0x7F;
  };
  bool result = true;
  pc.run([&] {
    soundState.blaster.portBase = 0x220;
    result = resetDsp();
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(pc.log.readsOf(0x22A), 0);
  EXPECT_EQ(pc.log.accesses.back(), (PortAccess{false, 0x22E, 0xFF}));
}

TEST(ResetDsp, TimeOutAcrossMidnightStillWaitsTheSecond) {
  SoundPc pc;
  pc.pc.config.start_seconds = 86399.5;
  ScriptedCard card;
  card.reply = [](uint16_t) { return uint8_t{0x7F}; };
  pc.replaceCard(card);
  bool result = true;
  machine::Nanoseconds took = 0;
  pc.run([&] {
    soundState.blaster.portBase = 0x220;
    const machine::Nanoseconds before = pc.now();
    result = resetDsp();
    took = pc.now() - before;
  });
  EXPECT_FALSE(result);
  EXPECT_GT(took, kSecond);
  EXPECT_LT(took, kSecond + kSecond / 5);
}

TEST(WriteDsp, SendsTheLowByteOnceThePortIsFree) {
  SoundPc pc;
  ScriptedCard card;
  int busy_reads = 3;
  card.reply = [&](uint16_t offset) -> uint8_t {
    if (offset != 0x0C) return 0xFF;
    return busy_reads-- > 0 ? 0xFF : 0x7F;
  };
  pc.replaceCard(card);
  pc.run([] {
    soundState.blaster.portBase = 0x220;
    writeDsp(256 + 209);
    writeDsp(0x40);
  });
  const std::vector<PortAccess> expected = {
      {false, 0x22C, 0xFF}, {false, 0x22C, 0x7F},     test::outTo(0x22C, 0xD1),
      {false, 0x22C, 0x7F}, test::outTo(0x22C, 0x40),
  };
  EXPECT_EQ(pc.log.accesses, expected);
  EXPECT_EQ(pc.log.accesses[0].count, 3);
}

TEST(WriteDsp, PortThatNeverFreesEndsTheProgram) {
  for (const double start : {12 * 3600.0, 86398.0}) {
    SoundPc pc;
    pc.pc.config.start_seconds = start;
    ScriptedCard card;
    pc.replaceCard(card);
    machine::Nanoseconds took = 0;
    const machine::Nanoseconds before = pc.pc.pc().now();
    card.written = [](uint16_t, uint8_t) { ADD_FAILURE() << "nothing may be written"; };
    EXPECT_EQ(pc.run([&] {
      soundState.blaster.portBase = 0x220;
      writeDsp(0xD1);
    }),
              platform::EndReason::failure);
    took = pc.now() - before;
    EXPECT_EQ(pc.pc.messages, std::vector<std::string>{kDspBusyMessage}) << start;
    EXPECT_GT(took, 5 * kSecond) << start;
    EXPECT_LT(took, 6 * kSecond) << start;
  }
}

}  // namespace
}  // namespace morvo::sound
