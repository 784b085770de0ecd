#include "host/convert/sound_mixdown.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace morvo::host::convert {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The kernel reaches this many zero crossings of the cutoff on either side.
constexpr int kZeroCrossings = 16;
constexpr double kBandwidth = 0.95;
// A Kaiser window's beta for about 90 dB of stop band.
constexpr double kBeta = 9.0;
// The taps of each phase of the kernel are kept once made, up to this many
// in all (32 MB); a ratio of rates that needs more computes its taps
// sample by sample.
constexpr int64_t kMostTabledTaps = int64_t{1} << 22;

// sin(pi x) from a polynomial, not the C library's sin, whose last bit
// differs between libraries.
double sinPi(double x) {
  double r = x - 2.0 * std::nearbyint(x / 2.0);  // -1 to 1
  if (r > 0.5) r = 1.0 - r;
  if (r < -0.5) r = -1.0 - r;
  const double y = kPi * r;
  const double y2 = y * y;
  double term = y;
  double sum = y;
  for (int k = 1; k <= 10; ++k) {
    term *= -y2 / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

// The modified Bessel function of order 0, by its series.
double besselI0(double x) {
  const double q = x * x / 4.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 60 && term > sum * 1e-17; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

struct Kernel {
  double cutoff = 0;      // in cycles a source sample
  double half_width = 0;  // in source samples
  double window_norm = 0;

  double at(double d) const {
    const double u = d / half_width;
    if (u <= -1.0 || u >= 1.0) return 0.0;
    const double window = besselI0(kBeta * std::sqrt(1.0 - u * u)) / window_norm;
    const double a = 2.0 * cutoff * d;
    const double sinc = a == 0.0 ? 1.0 : sinPi(a) / (kPi * a);
    return window * sinc;
  }
};

// The taps of one output moment, `offset` source samples after `first`,
// normalised to a sum of 1 so that a steady level stays the same.
void tapsAt(const Kernel& kernel, int width, double offset, std::vector<double>& taps) {
  taps.resize(static_cast<std::size_t>(width));
  double total = 0;
  for (int i = 0; i < width; ++i) {
    taps[static_cast<std::size_t>(i)] = kernel.at(static_cast<double>(i) - offset);
    total += taps[static_cast<std::size_t>(i)];
  }
  for (double& tap : taps) tap /= total;
}

// The number of samples at `to` Hz of `length` samples at `from` Hz: as
// many as begin within the sound's duration.
int64_t resampledLength(int64_t length, int64_t from, int64_t to) {
  return (length * to + from - 1) / from;
}

std::vector<float> resampled(const std::vector<float>& mono, int64_t from, int64_t to) {
  const int64_t common = std::gcd(from, to);
  const int64_t step = from / common;  // source samples per `phases` outputs
  const int64_t phases = to / common;
  Kernel kernel;
  kernel.cutoff =
      kBandwidth * 0.5 * std::min(1.0, static_cast<double>(to) / static_cast<double>(from));
  kernel.half_width = kZeroCrossings / (2.0 * kernel.cutoff);
  kernel.window_norm = besselI0(kBeta);
  const int reach = static_cast<int>(std::ceil(kernel.half_width));
  const int width = 2 * reach + 1;

  // Made as they are first needed: a short sound needs few.
  std::vector<std::vector<double>> table;
  if (phases * width <= kMostTabledTaps) table.resize(static_cast<std::size_t>(phases));
  const auto length = static_cast<int64_t>(mono.size());
  const int64_t count = resampledLength(length, from, to);
  std::vector<float> out(static_cast<std::size_t>(count));
  std::vector<double> own;
  for (int64_t n = 0; n < count; ++n) {
    // Output n stands at source position n * from / to, kept as a whole
    // sample and a fraction of `phases`.
    const int64_t whole = n * step / phases;
    const int64_t first = whole - reach;
    std::vector<double>* taps = table.empty() ? &own : &table[static_cast<std::size_t>(n % phases)];
    if (taps->empty() || taps == &own) {
      const double offset = static_cast<double>(reach) +
                            static_cast<double>(n * step % phases) / static_cast<double>(phases);
      tapsAt(kernel, width, offset, *taps);
    }
    double sum = 0;
    for (int i = 0; i < width; ++i) {
      // The sound's edge samples stand in for those beyond it.
      const int64_t at = std::clamp<int64_t>(first + i, 0, length - 1);
      sum += (*taps)[static_cast<std::size_t>(i)] * mono[static_cast<std::size_t>(at)];
    }
    out[static_cast<std::size_t>(n)] = static_cast<float>(sum);
  }
  return out;
}

}  // namespace

std::optional<std::vector<float>> monoAt(const PcmSound& sound, int rate_hz, std::size_t most,
                                         std::string& error) {
  if (sound.channels <= 0 || sound.rate_hz <= 0 || rate_hz <= 0) {
    error = "the sound has no channels or no rate";
    return std::nullopt;
  }
  const auto channels = static_cast<std::size_t>(sound.channels);
  const std::size_t moments = sound.samples.size() / channels;
  if (moments == 0) {
    error = "the sound has no samples";
    return std::nullopt;
  }
  // Found before any is made: a sound of a few samples a second would
  // otherwise fill the memory.
  const int64_t length = sound.rate_hz == rate_hz ? static_cast<int64_t>(moments)
                                                  : resampledLength(static_cast<int64_t>(moments),
                                                                    sound.rate_hz, rate_hz);
  if (static_cast<uint64_t>(length) > most) {
    error = "the sound is longer than a WAV file holds";
    return std::nullopt;
  }
  std::vector<float> mono(moments);
  for (std::size_t i = 0; i < moments; ++i) {
    double sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += sound.samples[i * channels + c];
    mono[i] = static_cast<float>(sum / static_cast<double>(channels));
  }
  if (sound.rate_hz == rate_hz) return mono;
  return resampled(mono, sound.rate_hz, rate_hz);
}

}  // namespace morvo::host::convert
