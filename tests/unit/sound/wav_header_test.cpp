#include "sound/wav_header.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sound/sound_state.hpp"
#include "sound_fixture.hpp"
#include "support/unavailable.hpp"

namespace morvo::sound {
namespace {

using test::PrintTo;

using test::WavLayout;

WavHeader readHeaderOf(test::SoundPc& pc, const std::vector<uint8_t>& file) {
  pc.pc.dir.write("brox.wav", file);
  WavHeader header;
  EXPECT_EQ(pc.run([&] {
    readWavHeader("brox.wav");
    header = soundState.header;
  }),
            platform::EndReason::normal);
  return header;
}

WavHeader readHeaderOf(const std::vector<uint8_t>& file) {
  test::SoundPc pc;
  return readHeaderOf(pc, file);
}

struct Case {
  const char* name;
  std::function<void(WavLayout&)> change;
  bool valid;
  int16_t dataPosition;
};

const Case kCases[] = {
    {"usual 44-byte header", [](WavLayout&) {}, true, 44},
    {"format chunk of 18", [](WavLayout& w) { w.fmtSize = 18; }, true, 46},
    {"format chunk of 18 and a fact chunk",
     [](WavLayout& w) {
       w.fmtSize = 18;
       w.fact = true;
     },
     true, 58},
    {"fact chunk without the extra format bytes", [](WavLayout& w) { w.fact = true; }, true, 56},
    {"fact chunk of 8 bytes",
     [](WavLayout& w) {
       w.fact = true;
       w.factSize = 8;
     },
     false, 56},
    {"list chunk before the data", [](WavLayout& w) { w.chunkBeforeData = test::listChunk(); },
     false, 44},
    {"16 bits a sample",
     [](WavLayout& w) {
       w.bits = 16;
       w.blockAlign = 2;
     },
     false, 44},
    {"not PCM but 8 bits", [](WavLayout& w) { w.formatTag = 7; }, true, 44},
    {"no channels and no rate",
     [](WavLayout& w) {
       w.channels = 0;
       w.sampleRate = 0;
       w.byteRate = 0;
     },
     true, 44},
    {"format chunk shorter than its fields", [](WavLayout& w) { w.fmtSize = 14; }, true, 44},
    {"ids in any case",
     [](WavLayout& w) {
       w.riff = "rIfF";
       w.wave = "wave";
       w.fmt = "FmT ";
       w.data = "DaTa";
     },
     true, 44},
    {"fmt without its blank", [](WavLayout& w) { w.fmt = "fmt_"; }, false, 44},
    {"not RIFF", [](WavLayout& w) { w.riff = "RIFX"; }, false, 44},
    {"not WAVE", [](WavLayout& w) { w.wave = "AVI "; }, false, 44},
    {"no data chunk id", [](WavLayout& w) { w.data = "dat "; }, false, 44},
};

class WavHeaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(WavHeaderCase, AcceptsOrRejectsAndFindsTheData) {
  const Case& c = GetParam();
  WavLayout w;
  w.channels = 1;
  w.sampleRate = 22050;
  w.byteRate = 22051;
  w.samples = test::rampSamples(300);
  c.change(w);
  const WavHeader h = readHeaderOf(test::wavBytes(w));
  EXPECT_EQ(h.valid, c.valid);
  EXPECT_EQ(h.dataPosition, c.dataPosition);
  EXPECT_EQ(h.channels, w.channels);
  EXPECT_EQ(h.sampleRate, w.sampleRate);
  EXPECT_EQ(h.byteRate, w.byteRate);
  if (c.valid) {
    EXPECT_EQ(h.dataLength, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavHeaderCase, ::testing::ValuesIn(kCases), test::caseName<Case>);

TEST(WavHeader, EmptyOrMissingFileGivesZerosAndStaysBehindEmpty) {
  for (const bool exists : {true, false}) {
    test::SoundPc pc;
    if (exists) pc.pc.dir.write("brox.wav", std::vector<uint8_t>{});
    WavHeader h;
    h.channels = 5;
    pc.run([&] {
      readWavHeader("brox.wav");
      h = soundState.header;
    });
    EXPECT_FALSE(h.valid);
    EXPECT_EQ(h.channels, 0);
    EXPECT_EQ(h.sampleRate, 0);
    EXPECT_EQ(h.byteRate, 0);
    EXPECT_EQ(h.dataLength, 0);
    EXPECT_EQ(h.dataPosition, 0);
    ASSERT_TRUE(std::filesystem::exists(pc.pc.dir / "brox.wav")) << exists;
    EXPECT_EQ(std::filesystem::file_size(pc.pc.dir / "brox.wav"), 0u);
  }
}

TEST(WavHeader, FileEndingInsideTheDataLengthPassesWithZeros) {
  WavLayout w;
  w.samples = {};
  std::vector<uint8_t> file = test::wavBytes(w);
  file.resize(file.size() - 4);
  file.push_back(0x10);
  file.push_back(0x02);
  const WavHeader h = readHeaderOf(file);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.dataLength, 0x0210);
  EXPECT_EQ(h.dataPosition, 42) << "the file's length";
}

TEST(WavHeader, FileEndingBeforeTheDataIdFails) {
  std::vector<uint8_t> file = test::wavBytes(WavLayout{});
  file.resize(38);
  EXPECT_FALSE(readHeaderOf(file).valid);
}

TEST(WavHeader, FailedTestLeavesTheFlagAlone) {
  test::SoundPc pc;
  pc.pc.dir.write("brox.wav", std::vector<uint8_t>{});
  bool valid = false;
  pc.run([&] {
    soundState.header.valid = true;
    readWavHeader("brox.wav");
    valid = soundState.header.valid;
  });
  EXPECT_TRUE(valid);
}

TEST(WavHeader, FileIsReadNotChanged) {
  WavLayout w;
  w.samples = test::rampSamples(100);
  const std::vector<uint8_t> file = test::wavBytes(w);
  test::SoundPc pc;
  readHeaderOf(pc, file);
  EXPECT_EQ(pc.pc.dir.read("brox.wav"), file);
}

TEST(WavHeader, LongFormatChunkIsSkippedByteByByte) {
  WavLayout w;
  w.fmtSize = 16 + 1000;
  w.samples = test::rampSamples(10);
  const WavHeader h = readHeaderOf(test::wavBytes(w));
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.dataPosition, 44 + 1000);
}

TEST(WavHeader, HugeFormatSizeCountsInSixteenBits) {
  struct Huge {
    int32_t fmtSize;
    int16_t skipped;  // what the low 16 bits of size - 16 say
  };
  for (const Huge c : {Huge{0x10010, 0}, Huge{0x10012, 2}, Huge{-1, 0}, Huge{0x7FFFFFFF, 0}}) {
    WavLayout w;
    w.fmtSize = 16;  // the bytes on disk
    w.samples = test::rampSamples(4);
    std::vector<uint8_t> file = test::wavBytes(w);
    for (std::size_t i = 0; i < 4; ++i) file[16 + i] = static_cast<uint8_t>(c.fmtSize >> (8 * i));
    file.insert(file.begin() + 36, static_cast<std::size_t>(c.skipped), 0);
    const WavHeader h = readHeaderOf(file);
    EXPECT_TRUE(h.valid) << c.fmtSize;
    EXPECT_EQ(h.dataPosition, 44 + c.skipped) << c.fmtSize;
  }
}

// Files written by another tool: the data chunk found by walking the chunks
// is where the reader says the samples start.
TEST(WavHeader, AgreesWithAChunkWalkOnFilesFromSox) {
  struct Made {
    const char* options;
    int16_t dataPosition;
  };
  for (const Made m :
       {Made{"-r 8000 -c 1 -b 8 -e unsigned", 44}, Made{"-r 44100 -c 2 -b 8 -e unsigned", 44},
        Made{"-r 8000 -c 1 -e u-law", 58}, Made{"-r 11025 -c 1 -e a-law", 58}}) {
    SCOPED_TRACE(m.options);
    test::SoundPc pc;
    const std::string command = std::string("sox -q -n ") + m.options + " '" +
                                (pc.pc.dir / "brox.wav").string() +
                                "' synth 0.2 sine 440 2>/dev/null";
    if (std::system(command.c_str()) != 0) MORVO_UNAVAILABLE("sox did not run: " << command);
    const std::vector<uint8_t> file = pc.pc.dir.read("brox.wav");
    std::size_t at = 12;
    uint32_t data_size = 0;
    while (at + 8 <= file.size()) {
      const uint32_t size =
          static_cast<uint32_t>(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16) |
          static_cast<uint32_t>(file[at + 7]) << 24;
      if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 4)) == "data") {
        data_size = size;
        break;
      }
      at += 8 + size + (size & 1);
    }
    const WavHeader h = readHeaderOf(pc, file);
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.dataPosition, static_cast<int16_t>(at + 8));
    EXPECT_EQ(h.dataPosition, m.dataPosition);
    EXPECT_EQ(static_cast<uint32_t>(h.dataLength), data_size);
  }
}

}  // namespace
}  // namespace morvo::sound
