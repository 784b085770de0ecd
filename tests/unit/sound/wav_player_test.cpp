#include "sound/wav_player.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "sound/dma_block.hpp"
#include "sound/dsp_access.hpp"
#include "sound_fixture.hpp"

namespace morvo::sound {
namespace {

using test::PrintTo;

using test::outTo;
using test::PortAccess;
using test::WavLayout;

constexpr machine::Nanoseconds kSecond = machine::kNanosecondsPerSecond;

WavLayout monoFile(std::size_t samples) {
  WavLayout w;
  w.samples = test::rampSamples(samples);
  return w;
}

struct Playback {
  platform::EndReason end = platform::EndReason::normal;
  std::vector<PortAccess> outs;
  std::vector<uint8_t> heard;
  std::vector<std::string> messages;
  std::vector<test::Event> opened;
};

Playback playFile(test::SoundPc& pc, const std::optional<std::vector<uint8_t>>& file) {
  if (file) pc.pc.dir.write("brox.wav", *file);
  if (!pc.pc.machine) pc.build();
  Playback p;
  p.end = pc.run([] { playWav("brox.wav"); });
  p.outs = pc.log.outs();
  p.heard = pc.audio.bytes;
  p.messages = pc.pc.messages;
  p.opened = pc.log.only("open");
  return p;
}

Playback playFile(const WavLayout& w) {
  test::SoundPc pc;
  return playFile(pc, test::wavBytes(w));
}

// The DMA programming of one block on channel 1 from 20100h.
std::vector<PortAccess> dmaBlock(uint16_t count) {
  return {outTo(0x0A, 0x05),         outTo(0x0C, 0x00),       outTo(0x0B, 0x49),
          outTo(0x02, 0x00),         outTo(0x02, 0x01),       outTo(0x83, 0x02),
          outTo(0x03, count & 0xFF), outTo(0x03, count >> 8), outTo(0x0A, 0x01)};
}

// The length bytes that followed each 14h, as block lengths.
std::vector<int> blockLengths(const Playback& p) {
  std::vector<int> lengths;
  for (std::size_t i = 0; i + 2 < p.outs.size(); ++i) {
    if (p.outs[i] == outTo(0x22C, 0x14)) {
      lengths.push_back((p.outs[i + 1].value | p.outs[i + 2].value << 8) + 1);
    }
  }
  return lengths;
}

TEST(PlayWav, TwoBlocksWriteEveryPortInOrder) {
  const Playback p = playFile(monoFile(7054));
  std::vector<PortAccess> expected = {outTo(0x226, 1), outTo(0x226, 0), outTo(0x22C, 0xD1)};
  for (const PortAccess& a : dmaBlock(0x1B8C)) expected.push_back(a);
  for (const PortAccess& a : {outTo(0x22C, 0x40), outTo(0x22C, 165), outTo(0x224, 0x00),
                              outTo(0x225, 0x00), outTo(0x224, 0x22), outTo(0x225, 0xFF),
                              outTo(0x22C, 0x14), outTo(0x22C, 0x8C), outTo(0x22C, 0x1B)}) {
    expected.push_back(a);
  }
  for (const PortAccess& a : dmaBlock(0)) expected.push_back(a);
  for (const PortAccess& a : {outTo(0x22C, 0x14), outTo(0x22C, 0x00), outTo(0x22C, 0x00),
                              outTo(0x20, 0x20), outTo(0x22C, 0xD3)}) {
    expected.push_back(a);
  }
  EXPECT_EQ(p.end, platform::EndReason::normal);
  EXPECT_EQ(p.outs, expected);
  EXPECT_EQ(p.heard, monoFile(7054).samples);
}

TEST(PlayWav, DataIsSplitIntoBlocksOfAtMost7053) {
  struct Case {
    std::size_t bytes;
    std::vector<int> blocks;
  };
  for (const Case& c : {Case{1, {1}}, Case{7052, {7052}}, Case{7053, {7053}}, Case{7054, {7053, 1}},
                        Case{14106, {7053, 7053}}, Case{14107, {7053, 7053, 1}}}) {
    const Playback p = playFile(monoFile(c.bytes));
    EXPECT_EQ(blockLengths(p), c.blocks) << c.bytes;
    EXPECT_EQ(p.heard, monoFile(c.bytes).samples) << c.bytes;
    EXPECT_EQ(std::count(p.outs.begin(), p.outs.end(), outTo(0x20, 0x20)), 1) << c.bytes;
    EXPECT_EQ(std::count(p.outs.begin(), p.outs.end(), outTo(0x22C, 0x40)), 1) << c.bytes;
  }
}

TEST(PlayWav, CardHearsTheDataOfEveryLayoutAndRate) {
  struct Case {
    const char* name;
    int16_t channels;
    int32_t sampleRate;
    int32_t fmtSize;
    bool fact;
    uint32_t card_rate_hz;
  };
  for (const Case& c :
       {Case{"8000 mono", 1, 8000, 16, false, 8000}, Case{"22050 mono", 1, 22050, 16, false, 22222},
        Case{"22050 stereo", 2, 22050, 16, false, 43478 / 2},
        Case{"44100 stereo, fmt 18, fact", 2, 44100, 18, true, 90909 / 2},
        Case{"11025 mono, fact", 1, 11025, 16, true, 10989}}) {
    SCOPED_TRACE(c.name);
    WavLayout w = monoFile(9000);
    w.channels = c.channels;
    w.sampleRate = c.sampleRate;
    w.byteRate = c.sampleRate * c.channels;
    w.fmtSize = c.fmtSize;
    w.fact = c.fact;
    test::SoundPc pc;
    const Playback p = playFile(pc, test::wavBytes(w));
    EXPECT_EQ(p.end, platform::EndReason::normal);
    EXPECT_EQ(p.heard, w.samples);
    EXPECT_EQ(pc.audio.rate_hz, c.card_rate_hz);
    EXPECT_EQ(pc.audio.channels, c.channels);
  }
}

TEST(PlayWav, FileShorterThanItsDataLengthPlaysZeros) {
  WavLayout w = monoFile(40);
  w.dataLengthFromSamples = false;
  w.dataLength = 7100;
  const Playback p = playFile(w);
  std::vector<uint8_t> expected = w.samples;
  expected.resize(7100, 0);
  EXPECT_EQ(p.end, platform::EndReason::normal);
  EXPECT_EQ(p.heard, expected);
  EXPECT_EQ(blockLengths(p), (std::vector<int>{7053, 47}));
}

TEST(PlayWav, PlaybackLeavesNothingInServiceAtTheInterruptController) {
  test::SoundPc pc;
  playFile(pc, test::wavBytes(monoFile(7054)));
  pc.pc.pc().ports().write(0x20, 0x0B);
  EXPECT_EQ(pc.pc.pc().ports().read(0x20), 0x00);
}

TEST(PlayWav, SoundFileIsNotChanged) {
  test::SoundPc pc;
  const std::vector<uint8_t> file = test::wavBytes(monoFile(100));
  playFile(pc, file);
  EXPECT_EQ(pc.pc.dir.read("brox.wav"), file);
}

struct Failure {
  const char* name;
  std::optional<std::string> blaster;
  std::function<void(machine::MachineConfig&)> machine;
  std::function<std::optional<std::vector<uint8_t>>()> file;
  std::string message;
  bool card_touched;
};

std::optional<std::vector<uint8_t>> goodFile() {
  return test::wavBytes(monoFile(100));
}
void defaultMachine(machine::MachineConfig&) {}

const Failure kFailures[] = {
    {"no BLASTER", std::nullopt, defaultMachine, goodFile, kNoBlasterMessage, false},
    {"empty BLASTER", "", defaultMachine, goodFile, kNoBlasterMessage, false},
    {"port 0", "A000 D1", defaultMachine, goodFile, kNoBlasterMessage, false},
    {"blank after A", "A 220 D1", defaultMachine, goodFile, kNoBlasterMessage, false},
    {"no A", "I5 D1 T4", defaultMachine, goodFile, kNoBlasterMessage, false},
    {"port CB", "ACB D1", defaultMachine, goodFile, kNoPortBaseMessage, false},
    {"DMA 9", "A220 D9", defaultMachine, goodFile, kBadDmaChannelMessage, false},
    {"DMA -1", "A220 D-1", defaultMachine, goodFile, kBadDmaChannelMessage, false},
    {"card elsewhere", "A220 D1", [](machine::MachineConfig& c) { c.sb_port = 0x240; }, goodFile,
     kNoResetMessage, true},
    {"no card", "A220 D1", [](machine::MachineConfig& c) { c.sound_card = false; }, goodFile,
     kNoResetMessage, true},
    {"16-bit samples", "A220 D1", defaultMachine,
     [] {
       WavLayout w = monoFile(100);
       w.bits = 16;
       return std::optional{test::wavBytes(w)};
     },
     kBadWaveMessage, true},
    {"list chunk", "A220 D1", defaultMachine,
     [] {
       WavLayout w = monoFile(100);
       w.chunkBeforeData = test::listChunk();
       return std::optional{test::wavBytes(w)};
     },
     kBadWaveMessage, true},
    {"empty data chunk", "A220 D1", defaultMachine,
     [] { return std::optional{test::wavBytes(monoFile(0))}; }, kBadWaveMessage, true},
    {"negative data length", "A220 D1", defaultMachine,
     [] {
       WavLayout w = monoFile(10);
       w.dataLengthFromSamples = false;
       w.dataLength = -10;
       return std::optional{test::wavBytes(w)};
     },
     kBadWaveMessage, true},
    {"missing file", "A220 D1", defaultMachine,
     [] { return std::optional<std::vector<uint8_t>>{}; }, kBadWaveMessage, true},
};

class PlayWavFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(PlayWavFailure, PrintsItsMessageAndEnds) {
  const Failure& f = GetParam();
  test::SoundPc pc(f.blaster ? std::vector<std::string>{"BLASTER=" + *f.blaster}
                             : std::vector<std::string>{});
  f.machine(pc.pc.config);
  const std::optional<std::vector<uint8_t>> file = f.file();
  const Playback p = playFile(pc, file);
  EXPECT_EQ(p.end, platform::EndReason::failure);
  EXPECT_EQ(p.messages, std::vector<std::string>{f.message});
  EXPECT_EQ(p.outs.empty(), !f.card_touched);
  EXPECT_TRUE(p.heard.empty());
  EXPECT_EQ(std::count(p.outs.begin(), p.outs.end(), outTo(0x22C, 0xD1)), 0)
      << "the speaker stays as it was";
  if (!f.card_touched) {
    EXPECT_TRUE(p.opened.empty()) << "the file is not opened";
    EXPECT_EQ(std::filesystem::exists(pc.pc.dir / "brox.wav"), file.has_value()) << "nor created";
  } else if (f.message == kBadWaveMessage) {
    EXPECT_EQ(p.outs, (std::vector<PortAccess>{outTo(0x226, 1), outTo(0x226, 0)}))
        << "after the reset, before the speaker";
  }
  if (!file && f.message == kBadWaveMessage) {
    ASSERT_TRUE(std::filesystem::exists(pc.pc.dir / "brox.wav"));
    EXPECT_EQ(std::filesystem::file_size(pc.pc.dir / "brox.wav"), 0u) << "created empty";
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, PlayWavFailure, ::testing::ValuesIn(kFailures),
                         test::caseName<Failure>);

TEST(PlayWav, MessageIsPrintedWithALineEndAtTheCursor) {
  test::SoundPc pc(std::vector<std::string>{});
  pc.run([] { playWav("brox.wav"); });
  const std::vector<test::Event> prints = pc.log.only("print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].text, kNoBlasterMessage);
  EXPECT_TRUE(prints[0].line_end);
}

TEST(PlayWav, RunTimeErrorsOfTheSoundStep) {
  struct Case {
    const char* name;
    std::string blaster;
    int32_t sampleRate;
    const char* error;
  };
  for (const Case& c : {Case{"DMA number too big", "A220 D99999", 11025, "Overflow"},
                        Case{"no rate", "A220 D1", 0, "Division by zero"},
                        Case{"rate too low", "A220 D1", 20, "Overflow"}}) {
    SCOPED_TRACE(c.name);
    test::SoundPc pc({"BLASTER=" + c.blaster});
    WavLayout w = monoFile(100);
    w.sampleRate = c.sampleRate;
    const Playback p = playFile(pc, test::wavBytes(w));
    EXPECT_EQ(p.end, platform::EndReason::error);
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages[0].rfind(c.error, 0), 0u) << p.messages[0];
    EXPECT_TRUE(p.heard.empty());
  }
}

TEST(PlayWav, ChannelTheCardNeverServesEndsWithinTheBound) {
  test::SoundPc pc({"BLASTER=A220 I7 D3 H5 T6"});
  const Playback p = playFile(pc, test::wavBytes(monoFile(100)));
  EXPECT_EQ(p.end, platform::EndReason::failure);
  EXPECT_EQ(p.messages, std::vector<std::string>{kDmaTimeoutMessage});
  const PortAccess* start = pc.log.firstOut(0x22C, 0x14);
  ASSERT_NE(start, nullptr);
  EXPECT_GT(pc.now() - start->t, 5 * kSecond);
  EXPECT_LT(pc.now() - start->t, 5 * kSecond + kSecond / 5);
}

TEST(PlayWav, DspThatNeverTakesACommandEndsWithinTheBound) {
  test::SoundPc pc;
  test::ScriptedCard card;
  // Resets like a card, then keeps its write port busy.
  card.reply = [](uint16_t offset) -> uint8_t { return offset == 0x0A ? 0xAA : 0xFF; };
  pc.replaceCard(card);
  const Playback p = playFile(pc, test::wavBytes(monoFile(100)));
  EXPECT_EQ(p.end, platform::EndReason::failure);
  EXPECT_EQ(p.messages, std::vector<std::string>{kDspBusyMessage});
  EXPECT_EQ(p.outs, (std::vector<PortAccess>{outTo(0x226, 1), outTo(0x226, 0)}));
}

}  // namespace
}  // namespace morvo::sound
