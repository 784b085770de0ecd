#include "sound/dma_block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ports.hpp"
#include "platform/timed_waits.hpp"
#include "sound/dsp_access.hpp"
#include "sound/sound_state.hpp"
#include "sound_fixture.hpp"

namespace morvo::sound {
namespace {

using test::outTo;
using test::PortAccess;

struct Block {
  int16_t dmaChannel = 1;
  int16_t length = 1;
  int32_t sampleRate = 11025;
  int32_t byteRate = 11025;
  int16_t channels = 1;
  int16_t blockNumber = 1;
};

struct Played {
  platform::EndReason end = platform::EndReason::normal;
  // Emulated time when playDmaBlock was called and when it returned.
  machine::Nanoseconds started = 0;
  machine::Nanoseconds ended = 0;
  std::vector<PortAccess> outs;
  std::vector<PortAccess> accesses;
  std::vector<uint8_t> heard;
  std::vector<std::string> messages;
};

// One block on a fresh PC; `before` runs on the program's side first.
Played play(const Block& b, const std::vector<uint8_t>& samples = {},
            const std::function<void()>& before = {}) {
  test::SoundPc pc;
  std::string buffer(static_cast<std::size_t>(b.length), '\x80');
  for (std::size_t i = 0; i < samples.size() && i < buffer.size(); ++i) {
    buffer[i] = static_cast<char>(samples[i]);
  }
  Played p;
  p.end = pc.run([&] {
    soundState.blaster.portBase = 0x220;
    soundState.blaster.dmaChannel = b.dmaChannel;
    if (!samples.empty()) writeDsp(0xD1);
    if (before) before();
    p.started = pc.now();
    playDmaBlock(buffer, b.length, b.sampleRate, b.byteRate, b.channels, b.blockNumber);
    p.ended = pc.now();
  });
  p.outs = pc.log.outs();
  p.accesses = pc.log.accesses;
  p.heard = pc.audio.bytes;
  p.messages = pc.pc.messages;
  return p;
}

// The writes to the DSP's command port, in order.
std::vector<uint8_t> dspBytes(const Played& p) {
  std::vector<uint8_t> bytes;
  for (const PortAccess& a : p.outs) {
    if (a.port == 0x22C) bytes.push_back(a.value);
  }
  return bytes;
}

TEST(PlayDmaBlock, FirstBlockWritesEveryPortInOrder) {
  const Played p = play({.length = 7053});
  // The buffer lies at 2000h:0100h, physical 20100h.
  const std::vector<PortAccess> expected = {
      outTo(0x0A, 0x05),  outTo(0x0C, 0x00),  outTo(0x0B, 0x49),  outTo(0x02, 0x00),
      outTo(0x02, 0x01),  outTo(0x83, 0x02),  outTo(0x03, 0x8C),  outTo(0x03, 0x1B),
      outTo(0x0A, 0x01),  outTo(0x22C, 0x40), outTo(0x22C, 165),  outTo(0x224, 0x00),
      outTo(0x225, 0x00), outTo(0x224, 0x22), outTo(0x225, 0xFF), outTo(0x22C, 0x14),
      outTo(0x22C, 0x8C), outTo(0x22C, 0x1B),
  };
  EXPECT_EQ(p.end, platform::EndReason::normal);
  EXPECT_EQ(p.outs, expected);

  // After the last length byte: one status read thrown away, reads until the
  // terminal count, one read of the DSP's read status.
  const std::vector<PortAccess> tail(p.accesses.end() - 3, p.accesses.end());
  const std::vector<PortAccess> expected_tail = {
      {false, 0x08, 0x00}, {false, 0x08, 0x02}, {false, 0x22E, 0x7F}};
  EXPECT_EQ(tail, expected_tail);
  EXPECT_GE(tail[0].count, 2);
  EXPECT_EQ(tail[1].count, 1);
  EXPECT_EQ(tail[2].count, 1);
}

TEST(PlayDmaBlock, TransferLastsTheBlockAtTheCardsRate) {
  const Played p = play({.length = 7053});
  // From the length's high byte, which starts the transfer: 7052 = 1B8Ch.
  const auto start = std::find(p.outs.begin(), p.outs.end(), outTo(0x22C, 0x1B));
  ASSERT_NE(start, p.outs.end());
  const machine::Nanoseconds playing = 7053LL * 91 * 1000;
  EXPECT_GE(p.ended - start->t, playing);
  EXPECT_LT(p.ended - start->t, playing + 100'000);
}

TEST(PlayDmaBlock, EndOfAnEarlierTransferNobodyReadDoesNotEndTheWait) {
  const Played p = play({.length = 7053, .blockNumber = 2}, {}, [] {
    // A one-byte transfer on channel 1 whose terminal count stays unread.
    for (const auto& [port, value] :
         std::initializer_list<std::pair<uint16_t, uint8_t>>{{0x0A, 5},
                                                             {0x0C, 0},
                                                             {0x0B, 0x49},
                                                             {0x02, 0},
                                                             {0x02, 0},
                                                             {0x83, 2},
                                                             {0x03, 0},
                                                             {0x03, 0},
                                                             {0x0A, 1}}) {
      platform::writePort(port, value);
    }
    for (const int16_t b : {0x40, 165, 0x14, 0, 0}) writeDsp(b);
    platform::waitSeconds(0.1);
  });
  EXPECT_GE(p.ended - p.started, 7053LL * 91 * 1000);
}

TEST(PlayDmaBlock, CardHearsExactlyTheBlock) {
  const std::vector<uint8_t> samples = test::rampSamples(1000);
  for (const Block b :
       {Block{.length = 1000}, Block{.length = 1000, .byteRate = 30000},
        Block{.length = 1000, .sampleRate = 22050, .byteRate = 44100, .channels = 2}}) {
    EXPECT_EQ(play(b, samples).heard, samples) << b.byteRate;
  }
}

TEST(PlayDmaBlock, TimeConstantFromChannelsAndRate) {
  struct Case {
    int32_t sampleRate;
    int16_t channels;
    uint8_t sent;
  };
  for (const Case c :
       {Case{8000, 1, 131}, Case{11025, 1, 165}, Case{16000, 1, 194}, Case{22050, 1, 211},
        Case{22050, 2, 233}, Case{3000, 1, 0xB3}, Case{1500, 2, 0xB3}, Case{31, 1, 0xFE}}) {
    const Played p = play({.length = 1, .sampleRate = c.sampleRate, .channels = c.channels});
    const std::vector<uint8_t> dsp = dspBytes(p);
    ASSERT_GE(dsp.size(), 2u);
    EXPECT_EQ(dsp[0], 0x40);
    EXPECT_EQ(dsp[1], c.sent) << c.sampleRate << " x " << c.channels;
  }
}

TEST(PlayDmaBlock, ByteRateChoosesTheCommand) {
  struct Case {
    int32_t byteRate;
    std::vector<uint8_t> transfer;
  };
  for (const Case& c : {Case{22000, {0x14, 0x00, 0x00}}, Case{22001, {0x48, 0x00, 0x00, 0x91}},
                        Case{-5, {0x14, 0x00, 0x00}}}) {
    // The test reads the header's byte rate, not channels times rate.
    const Played p =
        play({.length = 1, .sampleRate = 44100, .byteRate = c.byteRate, .blockNumber = 2});
    EXPECT_EQ(dspBytes(p), c.transfer) << c.byteRate;
  }
}

TEST(PlayDmaBlock, LengthGoesOutLessOneLowByteFirst) {
  struct Case {
    int16_t length;
    uint8_t low;
    uint8_t high;
  };
  for (const Case c : {Case{1, 0x00, 0x00}, Case{256, 0xFF, 0x00}, Case{7053, 0x8C, 0x1B}}) {
    const Played p = play({.length = c.length, .blockNumber = 2});
    EXPECT_EQ(p.outs[6], outTo(0x03, c.low));
    EXPECT_EQ(p.outs[7], outTo(0x03, c.high));
    EXPECT_EQ(dspBytes(p), (std::vector<uint8_t>{0x14, c.low, c.high}));
  }
}

TEST(PlayDmaBlock, OnlyTheFirstBlockSetsRateAndMixer) {
  const auto mixerWrites = [](const Played& p) {
    std::vector<PortAccess> m;
    for (const PortAccess& a : p.outs) {
      if (a.port == 0x224 || a.port == 0x225) m.push_back(a);
    }
    return m;
  };
  const std::vector<PortAccess> mono = {outTo(0x224, 0x00), outTo(0x225, 0x00), outTo(0x224, 0x22),
                                        outTo(0x225, 0xFF)};
  std::vector<PortAccess> stereo = mono;
  stereo.push_back(outTo(0x224, 0x0E));
  stereo.push_back(outTo(0x225, 0x22));

  EXPECT_EQ(mixerWrites(play({.channels = 1})), mono);
  EXPECT_EQ(mixerWrites(play({.channels = 2})), stereo);
  EXPECT_EQ(mixerWrites(play({.channels = 3})), mono) << "only 2 is stereo";
  const Played later = play({.channels = 2, .blockNumber = 2});
  EXPECT_TRUE(mixerWrites(later).empty());
  EXPECT_EQ(dspBytes(later), (std::vector<uint8_t>{0x14, 0x00, 0x00}));
}

TEST(PlayDmaBlock, SecondControllerChannelUsesItsPorts) {
  const Played p = play({.dmaChannel = 5, .length = 2, .blockNumber = 2});
  const std::vector<PortAccess> dma(p.outs.begin(), p.outs.begin() + 9);
  const std::vector<PortAccess> expected = {
      outTo(0xD4, 0x05), outTo(0xD8, 0x00), outTo(0xD6, 0x49), outTo(0xC4, 0x00), outTo(0xC4, 0x01),
      outTo(0x8B, 0x02), outTo(0xC6, 0x01), outTo(0xC6, 0x00), outTo(0xD4, 0x01),
  };
  EXPECT_EQ(dma, expected);
  EXPECT_GE(std::count(p.accesses.begin(), p.accesses.end(), PortAccess{false, 0xD0, 0x00}), 1);
  // The card requests on channel 1 only: the wait runs out.
  EXPECT_EQ(p.end, platform::EndReason::failure);
  EXPECT_EQ(p.messages, std::vector<std::string>{kDmaTimeoutMessage});
}

TEST(PlayDmaBlock, EveryChannelOfTheFirstControllerPlays) {
  for (const int16_t channel : {0, 1, 2, 3}) {
    test::SoundPc pc;
    pc.pc.config.sb_dma = channel;
    pc.build();
    const std::vector<uint8_t> samples = test::rampSamples(50);
    EXPECT_EQ(pc.run([&] {
      soundState.blaster.portBase = 0x220;
      soundState.blaster.dmaChannel = channel;
      writeDsp(0xD1);
      playDmaBlock(std::string(samples.begin(), samples.end()), 50, 11025, 11025, 1, 1);
    }),
              platform::EndReason::normal)
        << channel;
    EXPECT_EQ(pc.audio.bytes, samples) << channel;
  }
}

TEST(PlayDmaBlock, WaitForAChannelTheCardDoesNotUseIsBounded) {
  for (const double start : {12 * 3600.0, 86397.0}) {
    test::SoundPc pc;
    pc.pc.config.start_seconds = start;
    pc.pc.config.sb_dma = 3;
    pc.build();
    machine::Nanoseconds began = 0;
    const platform::EndReason end = pc.run([&] {
      soundState.blaster.portBase = 0x220;
      soundState.blaster.dmaChannel = 1;
      began = pc.now();
      playDmaBlock(std::string(10, 'x'), 10, 11025, 11025, 1, 1);
    });
    EXPECT_EQ(end, platform::EndReason::failure);
    EXPECT_EQ(pc.pc.messages, std::vector<std::string>{kDmaTimeoutMessage});
    const machine::Nanoseconds waited = pc.now() - began;
    EXPECT_GT(waited, 5'000'000'000) << start;
    EXPECT_LT(waited, 5'200'000'000) << start;
    EXPECT_TRUE(pc.audio.bytes.empty());
  }
}

TEST(PlayDmaBlock, HeaderTheCardCannotPlayStopsBeforeAnyDspByte) {
  struct Case {
    int32_t sampleRate;
    int16_t channels;
    const char* error;
  };
  for (const Case c :
       {Case{0, 1, "Division by zero"}, Case{11025, 0, "Division by zero"}, Case{30, 1, "Overflow"},
        Case{-30, 1, "Overflow"}, Case{15, 2, "Overflow"}}) {
    SCOPED_TRACE(c.sampleRate);
    const Played p = play({.length = 4, .sampleRate = c.sampleRate, .channels = c.channels});
    EXPECT_EQ(p.end, platform::EndReason::error);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].rfind(c.error, 0), 0u) << p.messages[0];
    EXPECT_TRUE(dspBytes(p).empty());
    ASSERT_GE(p.outs.size(), 9u);
    EXPECT_EQ(p.outs[8], outTo(0x0A, 0x01)) << "the controller was programmed";
  }
}

}  // namespace
}  // namespace morvo::sound
