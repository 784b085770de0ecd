// The pictures and sounds FFmpeg's libraries decode for the conversions.

#include "host/record/media_decoders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "host/convert/wav_samples.hpp"
#include "support/e2e.hpp"
#include "support/scratch_directory.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/sound/sound_fixture.hpp"

namespace morvo::host::record {
namespace {

// Pixels whose every byte differs from its neighbours', alpha included.
std::vector<uint8_t> rgbaPattern(int width, int height) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7 + 1),
                             static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11 + 5)});
  }
  return rgba;
}

TEST(DecodePicture, APngComesOutAsItsOwnRgba) {
  test::ScratchDirectory dir;
  const std::vector<uint8_t> rgba = rgbaPattern(37, 23);
  ASSERT_TRUE(test::writePng(dir / "p.png", 37, 23, rgba, true));
  std::string error;
  const auto image = decodePicture(dir / "p.png", error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 37);
  EXPECT_EQ(image->height, 23);
  EXPECT_TRUE(image->rgba == rgba) << "the pixels differ";
}

TEST(DecodePicture, AGif89aComesOutInItsMapsColours) {
  test::GifPicture gif = test::patternPicture(8, 0, 0, 64, 40, false, 0, 3);
  gif.screen_width = 64;
  gif.screen_height = 40;
  std::vector<uint8_t> file = test::encodeWithGiflib(gif);
  ASSERT_FALSE(file.empty());
  std::copy_n("GIF89a", 6, file.begin());
  test::ScratchDirectory dir;
  dir.write("p.gif", file);
  std::string error;
  const auto image = decodePicture(dir / "p.gif", error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 64);
  ASSERT_EQ(image->height, 40);
  const std::vector<uint8_t> map = test::rampMap(256);
  for (std::size_t i = 0; i < gif.pixels.size(); ++i) {
    const std::size_t colour = 3 * static_cast<std::size_t>(gif.pixels[i]);
    ASSERT_EQ(image->rgba[4 * i], map[colour]) << i;
    ASSERT_EQ(image->rgba[4 * i + 1], map[colour + 1]) << i;
    ASSERT_EQ(image->rgba[4 * i + 2], map[colour + 2]) << i;
    ASSERT_EQ(image->rgba[4 * i + 3], 255) << i;
  }
}

TEST(DecodePicture, AJpegComesOutCloseToItsColour) {
  test::ScratchDirectory dir;
  const std::string command =
      "convert -size 48x32 xc:'rgb(200,120,40)' -quality 95 '" + (dir / "p.jpg").string() + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ImageMagick did not run";
  std::string error;
  const auto image = decodePicture(dir / "p.jpg", error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 48);
  ASSERT_EQ(image->height, 32);
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    ASSERT_NEAR(image->rgba[i], 200, 4);
    ASSERT_NEAR(image->rgba[i + 1], 120, 4);
    ASSERT_NEAR(image->rgba[i + 2], 40, 4);
  }
}

TEST(DecodePicture, FilesWithoutAPictureSaySoInOneLine) {
  test::ScratchDirectory dir;
  dir.write("text.png", std::string("not a picture at all\n"));
  test::WavLayout wav;
  wav.samples = test::rampSamples(100);
  dir.write("sound.wav", test::wavBytes(wav));
  for (const char* name : {"text.png", "sound.wav", "missing.png"}) {
    std::string error;
    EXPECT_FALSE(decodePicture(dir / name, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << name;
  }
  std::string error;
  decodePicture(dir / "sound.wav", error);
  EXPECT_EQ(error, "it holds no picture");
}

TEST(DecodeSound, EightBitMonoAt11025ComesOutExactly) {
  test::WavLayout wav;
  for (int i = 0; i < 256; ++i) wav.samples.push_back(static_cast<uint8_t>(i));
  test::ScratchDirectory dir;
  dir.write("s.wav", test::wavBytes(wav));
  std::string error;
  const auto sound = decodeSound(dir / "s.wav", 11025, 1, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->rate_hz, 11025);
  EXPECT_EQ(sound->channels, 1);
  ASSERT_EQ(sound->samples.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(sound->samples[static_cast<std::size_t>(i)], static_cast<float>(i - 128) / 128.0f);
  }
}

TEST(DecodeSound, SixteenBitStereoAt44100IsMixedAndResampled) {
  // Left and right carry the same 440 Hz tone for one second.
  constexpr int kRate = 44100;
  constexpr double kAmplitude = 0.5;
  test::WavLayout wav;
  wav.channels = 2;
  wav.bits = 16;
  wav.sampleRate = kRate;
  wav.byteRate = kRate * 4;
  wav.blockAlign = 4;
  const auto tone = [](double t) { return kAmplitude * std::sin(2 * std::numbers::pi * 440 * t); };
  for (int i = 0; i < kRate; ++i) {
    const auto value =
        static_cast<int16_t>(std::lround(tone(static_cast<double>(i) / kRate) * 32767));
    for (int channel = 0; channel < 2; ++channel) test::putLe(wav.samples, value, 2);
  }
  test::ScratchDirectory dir;
  dir.write("s.wav", test::wavBytes(wav));
  std::string error;
  const auto sound = decodeSound(dir / "s.wav", 11025, 1, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_NEAR(static_cast<double>(sound->samples.size()), 11025, 2);
  // Away from the ends, where the resampler's filter has no neighbours.
  double worst = 0;
  for (std::size_t i = 100; i + 100 < sound->samples.size(); ++i) {
    worst = std::max(worst, std::abs(sound->samples[i] - tone(static_cast<double>(i) / 11025)));
  }
  EXPECT_LT(worst, 0.001) << "an 8-bit step is 0.0078";
}

TEST(DecodeSound, RateAndChannelsOfZeroKeepTheSoundsOwnAsThePagesReaderReadsThem) {
  // The page reads a WAV itself (wavSamples): for each layout both give the
  // same floats, so that both convert it into the same bytes.
  const struct {
    int bits;
    int channels;
    int rate;
  } cases[] = {{16, 2, 22050}, {8, 1, 8000}, {24, 2, 48000}, {32, 1, 44100}};
  for (const auto& c : cases) {
    test::WavLayout wav;
    wav.channels = static_cast<int16_t>(c.channels);
    wav.bits = static_cast<int16_t>(c.bits);
    wav.sampleRate = c.rate;
    wav.blockAlign = static_cast<int16_t>(c.channels * c.bits / 8);
    wav.byteRate = wav.sampleRate * wav.blockAlign;
    // Every byte value in every place of a sample.
    for (int i = 0; i < 600 * wav.blockAlign; ++i) {
      wav.samples.push_back(static_cast<uint8_t>(i * 37 + i / 256));
    }
    test::ScratchDirectory dir;
    const std::vector<uint8_t> file = test::wavBytes(wav);
    dir.write("s.wav", file);
    std::string error;
    const auto sound = decodeSound(dir / "s.wav", 0, 0, error);
    ASSERT_TRUE(sound) << c.bits << " bits: " << error;
    EXPECT_EQ(sound->rate_hz, c.rate) << c.bits;
    EXPECT_EQ(sound->channels, c.channels) << c.bits;
    const auto read = convert::wavSamples(file);
    ASSERT_TRUE(read) << c.bits;
    EXPECT_EQ(sound->samples, read->samples) << c.bits << " bits";
  }
}

TEST(DecodeSound, FilesWithoutASoundSaySoInOneLine) {
  test::ScratchDirectory dir;
  ASSERT_TRUE(test::writePng(dir / "p.png", 2, 2, std::vector<uint8_t>(12), false));
  test::WavLayout empty;
  dir.write("empty.wav", test::wavBytes(empty));
  const struct {
    const char* name;
    const char* error;
  } cases[] = {{"p.png", "it holds no sound"}, {"empty.wav", "its sound has no samples"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decodeSound(dir / c.name, 11025, 1, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace morvo::host::record
