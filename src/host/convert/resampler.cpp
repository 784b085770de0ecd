#include "host/convert/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace morvo::host::convert {

namespace {

// The source pixels one target pixel is made of, with their weights.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// The taps of each of `to` target pixels along an axis of `from` source
// pixels; the picture's edge pixels stand in for those beyond it.
std::vector<Tap> tapsFor(int from, int to) {
  const double ratio = static_cast<double>(from) / to;
  const double radius = std::max(1.0, ratio);
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * ratio - 0.5;
    const int first = static_cast<int>(std::ceil(centre - radius));
    const int last = static_cast<int>(std::floor(centre + radius));
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = first;
    double total = 0;
    std::vector<double> weights;
    for (int s = first; s <= last; ++s) {
      const double weight = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
      weights.push_back(weight);
      total += weight;
    }
    for (const double weight : weights) tap.weights.push_back(static_cast<float>(weight / total));
  }
  return taps;
}

int clampedIndex(int index, int size) {
  return std::clamp(index, 0, size - 1);
}

uint8_t toByte(float value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

RgbImage resample(const RgbImage& source, int width, int height) {
  if (source.width == width && source.height == height) return source;
  const std::vector<Tap> across = tapsFor(source.width, width);
  const std::vector<Tap> down = tapsFor(source.height, height);

  // Rows first: every source row at the target width, three floats a pixel.
  const auto row_length = static_cast<std::size_t>(width) * 3;
  std::vector<float> rows(static_cast<std::size_t>(source.height) * row_length);
  for (int y = 0; y < source.height; ++y) {
    float* out = rows.data() + static_cast<std::size_t>(y) * row_length;
    for (const Tap& tap : across) {
      float r = 0, g = 0, b = 0;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const Rgb& p = source.at(clampedIndex(tap.first + static_cast<int>(k), source.width), y);
        r += tap.weights[k] * p.r;
        g += tap.weights[k] * p.g;
        b += tap.weights[k] * p.b;
      }
      *out++ = r;
      *out++ = g;
      *out++ = b;
    }
  }

  RgbImage target{
      width, height,
      std::vector<Rgb>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  std::vector<float> sum(row_length);
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = 0; k < tap.weights.size(); ++k) {
      const auto row =
          static_cast<std::size_t>(clampedIndex(tap.first + static_cast<int>(k), source.height));
      const float* in = rows.data() + row * row_length;
      for (std::size_t i = 0; i < row_length; ++i) sum[i] += tap.weights[k] * in[i];
    }
    Rgb* out = target.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(x) * 3;
      out[x] = {toByte(sum[i]), toByte(sum[i + 1]), toByte(sum[i + 2])};
    }
  }
  return target;
}

}  // namespace morvo::host::convert
