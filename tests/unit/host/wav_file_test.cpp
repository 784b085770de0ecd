#include "host/outputs/wav_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvo::host {
namespace {

TEST(WavFile, HeaderDescribesEightBitPcm) {
  const auto h = wavHeader({22050, 2}, 1000);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
  EXPECT_EQ(h[4] | h[5] << 8, 36 + 1000);
  EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(h[20], 1);                                 // PCM
  EXPECT_EQ(h[22], 2);                                 // channels
  EXPECT_EQ(h[24] | h[25] << 8, 22050);                // rate
  EXPECT_EQ(h[28] | h[29] << 8 | h[30] << 16, 44100);  // bytes a second
  EXPECT_EQ(h[32], 2);                                 // bytes a frame
  EXPECT_EQ(h[34], 8);                                 // bits
  EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
  EXPECT_EQ(h[40] | h[41] << 8, 1000);
}

TEST(WavFile, RiffSizeCountsThePadByteOfAnOddDataChunk) {
  const auto h = wavHeader({11025, 1}, 5);
  EXPECT_EQ(h[4], 36 + 5 + 1);
  EXPECT_EQ(h[40], 5);
}

TEST(WavFile, ReadsBackWhatItWrotePastOtherChunks) {
  const auto header = wavHeader({8000, 1}, 3);
  std::vector<uint8_t> file(header.begin(), header.begin() + 36);
  // A LIST chunk of odd size, padded, before the data.
  const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  file.insert(file.end(), std::begin(list), std::end(list));
  file.insert(file.end(), header.begin() + 36, header.end());
  file.insert(file.end(), {0x80, 0x00, 0xFF});
  const auto wav = readWav(file);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format.rate_hz, 8000u);
  EXPECT_EQ(wav->format.channels, 1);
  EXPECT_EQ(wav->bits, 8);
  EXPECT_EQ(wav->data, (std::vector<uint8_t>{0x80, 0x00, 0xFF}));
}

TEST(WavFile, CutOrForeignFilesHaveNoContents) {
  const auto header = wavHeader({8000, 1}, 100);
  const std::vector<uint8_t> whole(header.begin(), header.end());
  EXPECT_FALSE(readWav({}));
  EXPECT_FALSE(readWav(std::vector<uint8_t>(whole.begin(), whole.begin() + 30)));
  std::vector<uint8_t> rifx = whole;
  rifx[3] = 'X';
  EXPECT_FALSE(readWav(rifx));
  // A data chunk longer than the file gives what is there.
  const auto cut = readWav(whole);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->data.empty());
}

}  // namespace
}  // namespace morvo::host
