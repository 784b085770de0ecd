// Busy waits crossed in one step: a loop that only reads the clock and
// steady ports must end at the same emulated time, with every read traced at
// the time it would have had, as when each read is made one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "platform/program.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

// A round of looks: 'c' reads the clock, 's' the card's read-status port
// (steady), 't' the DMA status (steady, until a block ends), 'u' an
// unclaimed port (steady, floats high), 'd' the DAC data port (each read
// moves on through the palette, so never steady).
struct WaitCase {
  std::string name;
  std::string round;
  bool play_a_block = false;
  // The DMA count below the card's block length: the controller's terminal
  // count comes halfway through the block.
  bool short_dma_count = false;
};

const WaitCase kWaits[] = {
    {"one clock reading a round", "c"},
    {"two clock readings", "cc"},
    {"three clock readings", "ccc"},
    {"clock and port", "cs"},
    {"port and clock", "sc"},
    {"two ports and the clock", "suc"},
    {"four looks", "cscu"},
    {"a port that moves on", "cd"},
    {"clock and port while a block plays", "sc", true},
    {"four looks while a block plays", "ccsu", true},
    {"clock and DMA status while a block ends", "ct", true},
    {"DMA status and clock while a block ends", "tc", true},
    {"DMA status and two clock readings while a block ends", "tcc", true},
    {"two clock readings and DMA status while a block ends", "cct", true},
    {"DMA status and clock while the DMA count runs out first", "tc", true, true},
};

// Starts a single-cycle transfer of 1000 bytes from address 0 at about
// 11 kHz on the default card's channel 1: it ends within the wait. The DMA
// controller moves 1000 bytes, or 500.
void playABlock(bool short_dma_count) {
  using PortWrite = std::pair<uint16_t, uint8_t>;
  const uint8_t count_low = short_dma_count ? 0xF3 : 0xE7;
  const uint8_t count_high = short_dma_count ? 0x01 : 0x03;
  const std::vector<PortWrite> dma_set_up = {{0x0A, 0x05},      {0x0C, 0},          {0x0B, 0x49},
                                             {0x02, 0},         {0x02, 0},          {0x83, 0},
                                             {0x03, count_low}, {0x03, count_high}, {0x0A, 0x01}};
  for (const auto& [port, value] : dma_set_up) platform::writePort(port, value);
  for (const uint8_t value : {0x40, 0xA5, 0x14, 0xE7, 0x03}) {
    while (platform::readPort(0x22C) & 0x80) {
    }
    platform::writePort(0x22C, value);
  }
}

struct Outcome {
  machine::Nanoseconds end = 0;
  std::vector<Event> events;
};

uint16_t portOf(char look) {
  switch (look) {
    case 's':
      return 0x22E;
    case 't':
      return 0x08;
    case 'u':
      return 0x300;
    default:
      return 0x3C9;
  }
}

// Goes round until the clock has moved on three times, as a wait does: it
// decides once a round, by the round's first clock reading, so where a round
// stands when the clock moves matters.
Outcome runWait(const WaitCase& wait, bool fast_paths) {
  TestPc pc;
  pc.config.fast_paths = fast_paths;
  pc.run([&] {
    if (wait.play_a_block) playABlock(wait.short_dma_count);
    float last = platform::timeOfDay();
    int changes = 0;
    while (changes < 3) {
      bool first = true;
      for (const char look : wait.round) {
        if (look != 'c') {
          platform::readPort(portOf(look));
          continue;
        }
        const float now = platform::timeOfDay();
        if (first && now != last) ++changes;
        if (first) last = now;
        first = false;
      }
    }
  });
  return {pc.pc().now(), pc.trace.events};
}

class BusyWait : public testing::TestWithParam<WaitCase> {};

TEST_P(BusyWait, EndsAndTracesAsReadByRead) {
  const Outcome plain = runWait(GetParam(), false);
  const Outcome fast = runWait(GetParam(), true);
  EXPECT_EQ(fast.end, plain.end);
  ASSERT_EQ(fast.events.size(), plain.events.size());
  for (std::size_t i = 0; i < plain.events.size(); ++i) {
    const Event& p = plain.events[i];
    const Event& f = fast.events[i];
    ASSERT_TRUE(f.t == p.t && f.ev == p.ev && f.port == p.port && f.value == p.value)
        << "event " << i << ": " << f.ev << " at " << f.t << " against " << p.ev << " at " << p.t;
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, BusyWait, testing::ValuesIn(kWaits), caseName<WaitCase>);

}  // namespace
}  // namespace morvo::test
