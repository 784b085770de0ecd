// Samples made into the WAV file the presentation plays: its header read
// field by field, and the bytes the card then hears.

#include "host/convert/sound_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/convert/sound_check.hpp"
#include "sound/wav_player.hpp"
#include "unit/sound/sound_fixture.hpp"

namespace morvo::host::convert {
namespace {

uint32_t fieldAt(const std::vector<uint8_t>& file, std::size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint32_t>(file[at + static_cast<std::size_t>(i)]) << (8 * i);
  return value;
}

TEST(UnsignedByte, MapsMinusOneToOneOntoTheBytesRounded) {
  const struct {
    float sample;
    int byte;
  } cases[] = {{-1.0f, 0},
               {0.0f, 128},
               {1.0f, 255},
               {0.5f, 192},
               {-0.5f, 64},
               {1.0f / 256, 129},
               {-2.0f, 0},
               {7.0f, 255},
               {std::numeric_limits<float>::quiet_NaN(), 128},
               {-std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(unsignedByte(c.sample), c.byte) << c.sample;
}

TEST(ConvertSound, WritesEightBitMonoAt11025WithTheDataAfterTheFormat) {
  const std::vector<float> samples{0.0f, 0.25f, -0.25f, 1.0f, -1.0f};
  std::string error;
  const auto file = convertSound(samples, error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->size(), 44u + 5 + 1) << "a pad byte after the odd data chunk";
  EXPECT_EQ(std::string(file->begin(), file->begin() + 4), "RIFF");
  EXPECT_EQ(fieldAt(*file, 4, 4), file->size() - 8);
  EXPECT_EQ(std::string(file->begin() + 8, file->begin() + 16), "WAVEfmt ");
  EXPECT_EQ(fieldAt(*file, 16, 4), 16u);
  EXPECT_EQ(fieldAt(*file, 20, 2), 1u) << "PCM";
  EXPECT_EQ(fieldAt(*file, 22, 2), 1u) << "mono";
  EXPECT_EQ(fieldAt(*file, 24, 4), 11025u);
  EXPECT_EQ(fieldAt(*file, 28, 4), 11025u);
  EXPECT_EQ(fieldAt(*file, 32, 2), 1u);
  EXPECT_EQ(fieldAt(*file, 34, 2), 8u);
  EXPECT_EQ(std::string(file->begin() + 36, file->begin() + 40), "data");
  EXPECT_EQ(fieldAt(*file, 40, 4), 5u);
  EXPECT_EQ(std::vector<uint8_t>(file->begin() + 44, file->begin() + 49),
            (std::vector<uint8_t>{128, 160, 96, 255, 0}));
  EXPECT_TRUE(checkSound(*file).accepted);
}

TEST(ConvertSound, TheCardPlaysEverySampleAtTheRateOfThePresentation) {
  std::vector<float> samples;
  for (int i = 0; i < 9000; ++i) samples.push_back(std::sin(static_cast<float>(i) * 0.05f) * 0.8f);
  std::string error;
  const auto file = convertSound(samples, error);
  ASSERT_TRUE(file) << error;

  test::SoundPc pc;
  pc.pc.dir.write("brox.wav", *file);
  EXPECT_EQ(pc.run([] { sound::playWav("brox.wav"); }), platform::EndReason::normal);
  std::vector<uint8_t> expected;
  for (const float s : samples) expected.push_back(unsignedByte(s));
  EXPECT_TRUE(pc.audio.bytes == expected) << "the card hears other bytes";
  // 256 - 1000000 / 11025, rounded, is the time constant 165.
  EXPECT_EQ(pc.audio.rate_hz, 1000000u / (256 - 165));
  EXPECT_EQ(pc.audio.channels, 1);
}

TEST(ConvertSound, RefusesASoundWithoutSamples) {
  std::string error;
  EXPECT_FALSE(convertSound({}, error));
  EXPECT_EQ(error, "the sound has no samples");
}

}  // namespace
}  // namespace morvo::host::convert
