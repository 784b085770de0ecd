#include "machine/sound_blaster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "machine/machine.hpp"

namespace morvo::machine {
namespace {

constexpr uint16_t kBase = 0x220;
constexpr uint32_t kBuffer = 0x20100;
constexpr Nanoseconds kMicrosecond = 1000;
// The fastest time constant the card honours as given: a byte every 23 us.
constexpr uint8_t kFastTimeConstant = 233;
constexpr Nanoseconds kFastPeriod = 23 * kMicrosecond;

struct Heard {
  std::vector<uint8_t> bytes;
  uint32_t rate_hz = 0;
  int channels = 0;
};

// The card on its own, wired to a DMA controller and an interrupt
// controller, with a clock the test moves.
class SoundBlasterTest : public ::testing::Test {
 protected:
  void advanceTo(Nanoseconds t) {
    while (card.nextEventAt() <= t) {
      clock = card.nextEventAt();
      card.runUntil(clock);
    }
    clock = t;
  }
  void advanceBy(Nanoseconds d) { advanceTo(clock + d); }

  uint8_t in(uint16_t offset) { return card.readPort(kBase + offset); }
  void out(uint16_t offset, uint8_t value) { card.writePort(kBase + offset, value); }
  void dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out(0x0C, b);
  }
  void mixer(uint8_t reg, uint8_t value) {
    out(0x04, reg);
    out(0x05, value);
  }

  // A DSP reset, and the master volume at full so that what is heard is
  // what was moved.
  void reset() {
    out(0x06, 1);
    advanceBy(3 * kMicrosecond);
    out(0x06, 0);
    advanceBy(SoundBlaster::kResetDelayNs);
    in(0x0A);
    mixer(0x22, 0xFF);
  }

  // Channel 1, single transfers from memory at kBuffer.
  void programDma(const std::vector<uint8_t>& bytes, int channel = 1) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      memory.write8(kBuffer + static_cast<uint32_t>(i), bytes[i]);
    }
    const auto count = static_cast<uint16_t>(bytes.size() - 1);
    const auto k = static_cast<uint8_t>(channel);
    dma.writePort(0x0A, k | 4);
    dma.writePort(0x0C, 0);
    dma.writePort(0x0B, 0x48 | k);
    dma.writePort(2 * k, kBuffer & 0xFF);
    dma.writePort(2 * k, kBuffer >> 8 & 0xFF);
    dma.writePort(0x83, kBuffer >> 16);
    dma.writePort(static_cast<uint16_t>(2 * k + 1), static_cast<uint8_t>(count & 0xFF));
    dma.writePort(static_cast<uint16_t>(2 * k + 1), static_cast<uint8_t>(count >> 8));
    dma.writePort(0x0A, k);
  }

  std::vector<uint8_t> played() const {
    std::vector<uint8_t> all;
    for (const Heard& r : runs) all.insert(all.end(), r.bytes.begin(), r.bytes.end());
    return all;
  }
  uint8_t inService() {
    pic.writePort(0x20, 0x0B);
    return pic.readPort(0x20);
  }
  uint8_t requests() {
    pic.writePort(0x20, 0x0A);
    return pic.readPort(0x20);
  }

  Memory memory;
  Dma8237 dma{memory};
  Pic8259 pic;
  Nanoseconds clock = 0;
  std::vector<Heard> runs;
  SoundBlaster card{
      {.base_port = kBase, .dma_channel = 1, .irq = 7},
      dma,
      pic,
      clock,
      [this](const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels) {
        runs.push_back({{bytes, bytes + count}, rate_hz, channels});
      }};
};

TEST_F(SoundBlasterTest, ResetOffersAaAfterTheLineDropsAndADelay) {
  EXPECT_EQ(in(0x0E) & 0x80, 0);
  out(0x06, 1);
  EXPECT_EQ(in(0x0C) & 0x80, 0x80) << "busy while held in reset";
  advanceBy(SoundBlaster::kResetDelayNs * 10);
  EXPECT_EQ(in(0x0E) & 0x80, 0) << "nothing while the line is high";

  out(0x06, 0);
  advanceBy(SoundBlaster::kResetDelayNs - 1);
  EXPECT_EQ(in(0x0E) & 0x80, 0);
  EXPECT_EQ(in(0x0C) & 0x80, 0x80);
  advanceBy(1);
  EXPECT_EQ(in(0x0E) & 0x80, 0x80);
  EXPECT_EQ(in(0x0C) & 0x80, 0);
  EXPECT_EQ(in(0x0A), 0xAA);
  EXPECT_EQ(in(0x0E) & 0x80, 0) << "the byte was taken";
}

TEST_F(SoundBlasterTest, ZeroWithoutAPulseResetsNothing) {
  out(0x06, 0);
  advanceBy(SoundBlaster::kResetDelayNs * 10);
  EXPECT_EQ(in(0x0E) & 0x80, 0);
}

TEST_F(SoundBlasterTest, SingleCycleBlockPlaysItsBytesOnePeriodApart) {
  reset();
  dsp({0xD1, 0x40, 165});
  const std::vector<uint8_t> data = {0x10, 0x80, 0xF0, 0x33, 0xC4};
  programDma(data);
  dsp({0x14, 0x04, 0x00});

  const Nanoseconds period = (256 - 165) * kMicrosecond;
  advanceBy(5 * period - 1);
  EXPECT_EQ(dma.readPort(0x08) & 0x02, 0) << "not done one nanosecond early";
  EXPECT_EQ(inService(), 0);
  advanceBy(1);
  EXPECT_EQ(dma.readPort(0x08) & 0x02, 0x02);
  EXPECT_EQ(inService(), 0x80) << "the card's line went up at the end";

  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bytes, data);
  EXPECT_EQ(runs[0].rate_hz, 1'000'000u / 91);
  EXPECT_EQ(runs[0].channels, 1);
}

TEST_F(SoundBlasterTest, ReadStatusAcknowledgesTheInterrupt) {
  reset();
  dsp({0x40, kFastTimeConstant});
  for (int block = 0; block < 2; ++block) {
    programDma({1, 2});
    dsp({0x14, 0x01, 0x00});
    advanceBy(2 * kFastPeriod);
    EXPECT_EQ(inService(), 0x80);
    EXPECT_EQ(requests(), block == 0 ? 0x00 : 0x80) << "the second end waits behind the first";
    in(0x0E);
    EXPECT_EQ(requests(), 0x00);
  }
  pic.writePort(0x20, 0x20);
  EXPECT_EQ(inService(), 0x00) << "nothing left to take after the EOI";
}

// The rate a time constant names, and the time a byte takes: 256 less the
// time constant in microseconds, but never less than the card's fastest,
// 23 us, whatever rate the time constant names.
TEST_F(SoundBlasterTest, TimeConstantSetsTheRate) {
  struct Case {
    uint8_t time_constant;
    uint32_t rate_hz;
    Nanoseconds byte_ns;
  };
  for (const Case c : {Case{131, 8000, 125'000}, Case{165, 10989, 91'000}, Case{211, 22222, 45'000},
                       Case{232, 41666, 24'000}, Case{233, 43478, 23'000}, Case{0, 3906, 256'000},
                       Case{240, 62500, 23'000}, Case{255, 1000000, 23'000}}) {
    SCOPED_TRACE(static_cast<int>(c.time_constant));
    runs.clear();
    reset();
    dsp({0x40, c.time_constant});
    programDma({7, 8, 9});
    dsp({0x14, 0x02, 0x00});
    const Nanoseconds period = c.byte_ns;
    advanceBy(3 * period - 1);
    EXPECT_EQ(dma.readPort(0x08) & 0x02, 0);
    advanceBy(1);
    EXPECT_EQ(dma.readPort(0x08) & 0x02, 0x02);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rate_hz, c.rate_hz);
  }
}

TEST_F(SoundBlasterTest, SpeakerAndMasterVolumeShapeWhatIsHeard) {
  struct Case {
    const char* name;
    bool speaker_on;
    bool mixer_reset;
    uint8_t volume;
    std::vector<uint8_t> heard;
  };
  const std::vector<uint8_t> data = {0x00, 0x40, 0x80, 0xC0, 0xFF};
  const Case cases[] = {
      {"full volume", true, false, 0xFF, data},
      {"speaker off", false, false, 0xFF, {0x80, 0x80, 0x80, 0x80, 0x80}},
      {"silent master", true, false, 0x00, {0x80, 0x80, 0x80, 0x80, 0x80}},
      {"mid-scale after a mixer reset", true, true, 0, {0x34, 0x5A, 0x80, 0xA6, 0xCC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs.clear();
    reset();
    dsp({c.speaker_on ? uint8_t{0xD1} : uint8_t{0xD3}, 0x40, kFastTimeConstant});
    if (c.mixer_reset) {
      mixer(0x00, 0);
    } else {
      mixer(0x22, c.volume);
    }
    programDma(data);
    dsp({0x14, 0x04, 0x00});
    advanceBy(5 * kFastPeriod);
    EXPECT_EQ(played(), c.heard);
  }
}

TEST_F(SoundBlasterTest, StereoBitPlaysFramesOfTwoBytesAtHalfTheRate) {
  reset();
  dsp({0xD1, 0x40, kFastTimeConstant});
  mixer(0x22, 0xF0);  // left at full, right silent
  mixer(0x0E, 0x22);
  programDma({0x10, 0x20, 0x30, 0x40});
  dsp({0x14, 0x03, 0x00});
  advanceBy(4 * kFastPeriod);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].channels, 2);
  EXPECT_EQ(runs[0].rate_hz, 43478u / 2);
  EXPECT_EQ(runs[0].bytes, (std::vector<uint8_t>{0x10, 0x80, 0x30, 0x80}));
}

TEST_F(SoundBlasterTest, HighSpeedBlockTakesNoCommandUntilItEnds) {
  reset();
  dsp({0xD1, 0x40, kFastTimeConstant, 0x48, 0x02, 0x00});
  programDma({0x01, 0x02, 0x03});
  EXPECT_EQ(in(0x0C) & 0x80, 0);
  dsp({0x91});
  EXPECT_EQ(in(0x0C) & 0x80, 0x80);
  dsp({0xD3});  // lost: the DSP is busy
  advanceBy(3 * kFastPeriod);
  EXPECT_EQ(in(0x0C) & 0x80, 0);
  EXPECT_EQ(played(), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
  EXPECT_EQ(dma.readPort(0x08) & 0x02, 0x02);
}

TEST_F(SoundBlasterTest, UnservedRequestPlaysNothingUntilTheChannelServes) {
  reset();
  dsp({0xD1, 0x40, kFastTimeConstant});
  programDma({0x55, 0x66});
  dma.writePort(0x0A, 0x05);  // masked again
  dsp({0x14, 0x01, 0x00});
  advanceBy(100 * kFastPeriod);
  EXPECT_TRUE(played().empty());
  EXPECT_EQ(inService(), 0);

  dma.writePort(0x0A, 0x01);
  advanceBy(2 * kFastPeriod);
  EXPECT_EQ(played(), (std::vector<uint8_t>{0x55, 0x66}));
  EXPECT_EQ(inService(), 0x80);
}

TEST_F(SoundBlasterTest, ResetStopsATransferWithoutAnInterrupt) {
  reset();
  dsp({0xD1, 0x40, kFastTimeConstant});
  programDma(std::vector<uint8_t>(100, 0x42));
  dsp({0x14, 99, 0x00});
  advanceBy(10 * kFastPeriod);
  out(0x06, 1);
  advanceBy(1000 * kFastPeriod);
  EXPECT_EQ(played(), std::vector<uint8_t>(10, 0x42)) << "what was played is still heard";
  EXPECT_EQ(inService(), 0);
  out(0x06, 0);
  advanceBy(SoundBlaster::kResetDelayNs);
  EXPECT_EQ(in(0x0A), 0xAA);
}

TEST_F(SoundBlasterTest, LongBlockIsHandedOnInRunsInOrder) {
  reset();
  dsp({0xD1, 0x40, kFastTimeConstant});
  std::vector<uint8_t> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  programDma(data);
  dsp({0x14, (3000 - 1) & 0xFF, (3000 - 1) >> 8});
  advanceBy(1500 * kFastPeriod);
  EXPECT_GT(runs.size(), 1u) << "heard before the block ends";
  advanceBy(1500 * kFastPeriod);
  EXPECT_EQ(played(), data);
}

TEST_F(SoundBlasterTest, MixerRegistersReadBackAndResetToTheirDefaults) {
  out(0x04, 0x22);
  EXPECT_EQ(in(0x05), 0x99);
  mixer(0x22, 0x5A);
  mixer(0x0E, 0x22);
  out(0x04, 0x22);
  EXPECT_EQ(in(0x05), 0x5A);
  out(0x04, 0x0E);
  EXPECT_EQ(in(0x05), 0x22);
  mixer(0x00, 0);
  EXPECT_EQ(in(0x05), 0x00);
  out(0x04, 0x22);
  EXPECT_EQ(in(0x05), 0x99);
}

TEST_F(SoundBlasterTest, UnknownCommandTakesNoData) {
  reset();
  dsp({0xE1, 0xD1, 0x40, kFastTimeConstant});
  programDma({0x20});
  dsp({0x14, 0x00, 0x00});
  advanceBy(2 * kFastPeriod);
  EXPECT_EQ(played(), (std::vector<uint8_t>{0x20})) << "D1h after E1h still turned the speaker on";
}

// The card as the machine wires it: at its configured port, or not at all.
TEST(SoundBlasterWiring, CardAnswersOnlyAtItsPort) {
  struct Case {
    bool card;
    uint16_t port;
  };
  for (const Case c : {Case{true, 0x220}, Case{true, 0x240}, Case{false, 0x220}}) {
    SCOPED_TRACE(c.port);
    MachineConfig config;
    config.sound_card = c.card;
    config.sb_port = c.port;
    Machine m(config);
    for (const uint16_t base : {uint16_t{0x220}, uint16_t{0x240}}) {
      m.ports().write(base + 6, 1);
      m.ports().write(base + 6, 0);
    }
    m.reschedule();
    m.charge(2 * SoundBlaster::kResetDelayNs);
    const bool answers_220 = c.card && c.port == 0x220;
    const bool answers_240 = c.card && c.port == 0x240;
    EXPECT_EQ(m.ports().read(0x22A), answers_220 ? 0xAA : 0xFF);
    EXPECT_EQ(m.ports().read(0x24A), answers_240 ? 0xAA : 0xFF);
  }
}

// The view follows the DSP through a reset, a block and a high-speed block.
TEST_F(SoundBlasterTest, StateFollowsResetPlayingAndTheEndOfABlock) {
  using Activity = SoundBlaster::Activity;
  EXPECT_EQ(card.state().activity, Activity::idle);
  out(0x06, 1);
  EXPECT_EQ(card.state().activity, Activity::inReset);
  out(0x06, 0);
  EXPECT_EQ(card.state().activity, Activity::comingOutOfReset);
  advanceBy(SoundBlaster::kResetDelayNs);
  EXPECT_EQ(card.state().activity, Activity::idle);
  in(0x0A);

  dsp({0xD1, 0x40, 165});
  mixer(0x0E, 0x02);
  mixer(0x22, 0xDD);
  programDma({1, 2, 3, 4});
  dsp({0x14, 0x03, 0x00});
  advanceBy(256 - 165);  // less than a sample period
  SoundBlaster::State state = card.state();
  EXPECT_EQ(state.activity, Activity::playing);
  EXPECT_EQ(state.bytes_left, 4u);
  EXPECT_TRUE(state.speaker_on);
  EXPECT_EQ(state.time_constant, 165);
  EXPECT_EQ(state.rate_hz, 1'000'000u / 91);
  EXPECT_TRUE(state.stereo);
  EXPECT_EQ(state.master_volume, 0xDD);
  EXPECT_FALSE(state.interrupt_pending);
  EXPECT_EQ(state.wiring.base_port, kBase);

  advanceBy(2 * 91 * kMicrosecond);
  EXPECT_EQ(card.state().bytes_left, 2u);
  advanceBy(2 * 91 * kMicrosecond);
  state = card.state();
  EXPECT_EQ(state.activity, Activity::idle);
  EXPECT_EQ(state.bytes_left, 0u);
  EXPECT_TRUE(state.interrupt_pending);
  in(0x0E);
  EXPECT_FALSE(card.state().interrupt_pending);

  dsp({0xD3, 0x48, 0x01, 0x00});
  programDma({5, 6});
  dsp({0x91});
  state = card.state();
  EXPECT_EQ(state.activity, Activity::playingHighSpeed);
  EXPECT_FALSE(state.speaker_on);
}

}  // namespace
}  // namespace morvo::machine
