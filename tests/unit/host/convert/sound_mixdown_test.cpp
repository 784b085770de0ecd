// The presentation's one channel at its rate from any sound: the mean of
// the channels, and a resampling that keeps the band below the lower
// rate's Nyquist frequency and takes out what lies above it.

#include "host/convert/sound_mixdown.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "host/convert/sound_conversion.hpp"

namespace morvo::host::convert {
namespace {

constexpr double kPi = 3.14159265358979323846;

PcmSound sine(int rate_hz, double frequency_hz, double seconds, double amplitude = 0.5) {
  PcmSound sound{rate_hz, 1, {}};
  const auto count = static_cast<std::size_t>(seconds * rate_hz);
  for (std::size_t i = 0; i < count; ++i) {
    sound.samples.push_back(static_cast<float>(
        amplitude * std::sin(2 * kPi * frequency_hz * static_cast<double>(i) / rate_hz)));
  }
  return sound;
}

// monoAt's samples, none when it gives nothing.
std::vector<float> mixed(const PcmSound& sound, int rate_hz) {
  std::string error;
  const auto samples = monoAt(sound, rate_hz, kMostWavSamples, error);
  return samples ? *samples : std::vector<float>{};
}

// The root mean square of `samples` away from their ends, where the edge
// samples stand in for those beyond the sound.
double middleRms(const std::vector<float>& samples) {
  const std::size_t skip = samples.size() / 8;
  double sum = 0;
  for (std::size_t i = skip; i < samples.size() - skip; ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() - 2 * skip));
}

TEST(MonoAt, MixesTheChannelsIntoTheirMean) {
  const PcmSound stereo{11025, 2, {1.0f, -1.0f, 0.5f, 0.25f, -1.0f, -1.0f}};
  EXPECT_EQ(mixed(stereo, 11025), (std::vector<float>{0.0f, 0.375f, -1.0f}));
  const PcmSound three{11025, 3, {0.3f, 0.6f, 0.9f}};
  ASSERT_EQ(mixed(three, 11025).size(), 1u);
  EXPECT_NEAR(mixed(three, 11025)[0], 0.6f, 1e-6);
}

TEST(MonoAt, KeepsTheSamplesOfASoundAtTheRateAlready) {
  const PcmSound mono = sine(11025, 440, 0.1);
  EXPECT_EQ(mixed(mono, 11025), mono.samples);
}

TEST(MonoAt, GivesNothingWithTheReasonForASoundItCannotMake) {
  const struct {
    const char* name;
    PcmSound sound;
    std::size_t most;
    const char* error;
  } cases[] = {
      {"no samples", {44100, 2, {}}, kMostWavSamples, "the sound has no samples"},
      {"less than a moment", {44100, 2, {0.5f}}, kMostWavSamples, "the sound has no samples"},
      {"no channels", {44100, 0, {0.5f}}, kMostWavSamples, "the sound has no channels or no rate"},
      {"no rate", {0, 1, {0.5f}}, kMostWavSamples, "the sound has no channels or no rate"},
      // 1000 samples a second for a second: 11025 samples, one too many;
      // refused before any is made.
      {"more than the most",
       {1000, 1, std::vector<float>(1000)},
       11024,
       "the sound is longer than a WAV file holds"},
      {"more than a WAV file holds",
       {1, 1, std::vector<float>(200000)},
       kMostWavSamples,
       "the sound is longer than a WAV file holds"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(monoAt(c.sound, 11025, c.most, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  std::string error;
  const auto exactly = monoAt({1000, 1, std::vector<float>(1000)}, 11025, 11025, error);
  ASSERT_TRUE(exactly) << error;
  EXPECT_EQ(exactly->size(), 11025u);
}

TEST(MonoAt, MakesAsManySamplesAsTheDurationHoldsAtTheNewRate) {
  const struct {
    int from_hz;
    std::size_t from_count;
    std::size_t to_count;
  } cases[] = {{44100, 44100, 11025}, {44100, 4, 1},     {44100, 5, 2},
               {48000, 48000, 11025}, {8000, 800, 1103}, {22050, 3, 2}};
  for (const auto& c : cases) {
    const PcmSound sound{c.from_hz, 1, std::vector<float>(c.from_count, 0.25f)};
    const std::vector<float> out = mixed(sound, 11025);
    EXPECT_EQ(out.size(), c.to_count) << c.from_hz << " Hz, " << c.from_count;
    // A steady level stays the same, to the float's precision.
    for (const float sample : out) EXPECT_NEAR(sample, 0.25f, 1e-6) << c.from_hz;
  }
}

TEST(MonoAt, KeepsATonesLevelBelowTheBandAndTakesOutOneAbove) {
  const struct {
    int from_hz;
    double tone_hz;
    double low_rms;
    double high_rms;
  } cases[] = {// 0.5 of amplitude: 0.354 RMS, kept to 1 %.
               {44100, 440, 0.35, 0.357},
               {48000, 3000, 0.35, 0.357},
               {22050, 4500, 0.35, 0.357},
               {8000, 1000, 0.35, 0.357},
               {96000, 2000, 0.35, 0.357},
               // Above 5512 Hz: taken out, where a picked sample would alias it.
               {44100, 8000, 0.0, 0.004},
               {48000, 7000, 0.0, 0.004},
               {44100, 15000, 0.0, 0.004}};
  for (const auto& c : cases) {
    const double rms = middleRms(mixed(sine(c.from_hz, c.tone_hz, 0.5), 11025));
    EXPECT_GE(rms, c.low_rms) << c.from_hz << " Hz, a tone of " << c.tone_hz;
    EXPECT_LE(rms, c.high_rms) << c.from_hz << " Hz, a tone of " << c.tone_hz;
  }
}

TEST(MonoAt, PutsATonesPeaksWhereTheSourceHasThem) {
  // A tone at 44100 Hz and the same tone at 11025 Hz, sample for sample:
  // no delay and no change of shape.
  const std::vector<float> out = mixed(sine(44100, 300, 0.5), 11025);
  const PcmSound direct = sine(11025, 300, 0.5);
  // 22050 samples at 44100 Hz last 5512.5 at 11025 Hz: one more output.
  ASSERT_EQ(out.size(), direct.samples.size() + 1);
  for (std::size_t i = out.size() / 8; i < direct.samples.size() - out.size() / 8; ++i) {
    EXPECT_NEAR(out[i], direct.samples[i], 0.002) << i;
  }
}

}  // namespace
}  // namespace morvo::host::convert
