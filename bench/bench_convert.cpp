// The conversion of a picture: the GIF87a writer against giflib's encoder
// on the same 320x200 indices in the same iterations (`x_giflib` is
// giflib's time over ours: above 1, ours is faster), and the whole picture
// conversion (fit, colours, optional dithering, file) of a photo-sized one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "host/convert/gif87_writer.hpp"
#include "host/convert/picture_conversion.hpp"
#include "tests/unit/gif/gif_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace convert = morvo::host::convert;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeGif(benchmark::State& state, bool noise) {
  morvo::test::GifPicture reference = morvo::test::patternPicture(8, 0, 0, 320, 200, false, 0, 1);
  if (noise) reference.pixels = morvo::test::noisePixels(reference.pixels.size(), 5);
  convert::IndexedPicture picture{320, 200, {}, reference.pixels, 0};
  const std::vector<uint8_t> map = morvo::test::rampMap(256);
  for (std::size_t i = 0; i < map.size(); i += 3)
    picture.palette.push_back({map[i], map[i + 1], map[i + 2]});
  double ours_s = 0;
  double giflib_s = 0;
  for (auto _ : state) {
    const Clock::time_point ours = Clock::now();
    const std::vector<uint8_t> file = convert::gif87File(picture);
    benchmark::DoNotOptimize(file.data());
    const double ours_iteration_s = secondsSince(ours);
    const Clock::time_point theirs = Clock::now();
    const std::vector<uint8_t> giflib_file = morvo::test::encodeWithGiflib(reference);
    benchmark::DoNotOptimize(giflib_file.data());
    giflib_s += secondsSince(theirs);
    state.SetIterationTime(ours_iteration_s);
    ours_s += ours_iteration_s;
  }
  state.counters["x_giflib"] = giflib_s / ours_s;
}

// Smooth shading with fine noise, 1280x960: the size of a small photo.
convert::RgbaImage photo() {
  convert::RgbaImage image{1280, 960, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int noise =
          static_cast<int>((static_cast<unsigned>(x * 7919 + y * 104729) >> 3) % 9) - 4;
      image.rgba.push_back(static_cast<uint8_t>(std::clamp(x * 255 / 1279 + noise, 0, 255)));
      image.rgba.push_back(static_cast<uint8_t>(std::clamp(y * 255 / 959 - noise, 0, 255)));
      image.rgba.push_back(
          static_cast<uint8_t>(128 + static_cast<int>(100 * std::sin(x * 0.012 + y * 0.008))));
      image.rgba.push_back(255);
    }
  }
  return image;
}

void convertPicture(benchmark::State& state, bool dither) {
  static const convert::RgbaImage image = photo();
  for (auto _ : state) {
    std::string error;
    const auto file = convert::convertPicture(image, {.dither = dither}, error);
    if (!file) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(file->data());
  }
}

BENCHMARK_CAPTURE(writeGif, pattern, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeGif, noise, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPicture, photo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPicture, photo_dithered, true)->Unit(benchmark::kMillisecond);

}  // namespace
