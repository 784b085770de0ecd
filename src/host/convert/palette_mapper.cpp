#include "host/convert/palette_mapper.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace morvo::host::convert {

namespace {

// Floyd-Steinberg's shares of a pixel's error: ahead on its row, and
// behind, below and ahead on the next row.
constexpr float kAhead = 7.0f / 16;
constexpr float kBelowBehind = 3.0f / 16;
constexpr float kBelow = 5.0f / 16;
constexpr float kBelowAhead = 1.0f / 16;

struct Error {
  float r = 0;
  float g = 0;
  float b = 0;
};

uint8_t clampedByte(float value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

uint8_t nearestIndex(const std::vector<Rgb>& palette, const Rgb& colour) {
  std::size_t nearest = 0;
  int nearest_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].r - colour.r;
    const int dg = palette[i].g - colour.g;
    const int db = palette[i].b - colour.b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < nearest_distance) {
      nearest_distance = d;
      nearest = i;
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(nearest);
}

std::vector<uint8_t> mapToPalette(const RgbImage& screen, const ScreenArea& area,
                                  const std::vector<Rgb>& palette, bool dither, uint8_t outside) {
  std::vector<uint8_t> indices(screen.pixels.size(), outside);
  const auto width = static_cast<std::size_t>(area.width);
  // The error carried into this row and the next, one entry per column of
  // the area and one spare at each end.
  std::vector<Error> here(width + 2);
  std::vector<Error> next(width + 2);
  for (int y = 0; y < area.height; ++y) {
    const bool backwards = dither && y % 2 == 1;
    const int step = backwards ? -1 : 1;
    for (int i = 0; i < area.width; ++i) {
      const int column = backwards ? area.width - 1 - i : i;
      const int x = area.left + column;
      const int sy = area.top + y;
      const Rgb& pixel = screen.at(x, sy);
      const auto slot = static_cast<std::size_t>(column + 1);
      Rgb wanted = pixel;
      if (dither) {
        wanted = {clampedByte(pixel.r + here[slot].r), clampedByte(pixel.g + here[slot].g),
                  clampedByte(pixel.b + here[slot].b)};
      }
      const uint8_t index = nearestIndex(palette, wanted);
      indices[static_cast<std::size_t>(sy) * static_cast<std::size_t>(screen.width) +
              static_cast<std::size_t>(x)] = index;
      if (!dither) continue;
      const Rgb& shown = palette[index];
      // The error of the colour as it could be shown, so that it never
      // grows beyond what a pixel can make up for.
      const Error error{static_cast<float>(wanted.r - shown.r),
                        static_cast<float>(wanted.g - shown.g),
                        static_cast<float>(wanted.b - shown.b)};
      const auto spread = [&error](Error& to, float share) {
        to.r += error.r * share;
        to.g += error.g * share;
        to.b += error.b * share;
      };
      const auto ahead = static_cast<std::size_t>(static_cast<int>(slot) + step);
      const auto behind = static_cast<std::size_t>(static_cast<int>(slot) - step);
      // The spare entries at the ends take what would leave the area.
      spread(here[ahead], kAhead);
      spread(next[behind], kBelowBehind);
      spread(next[slot], kBelow);
      spread(next[ahead], kBelowAhead);
    }
    std::swap(here, next);
    std::fill(next.begin(), next.end(), Error{});
  }
  return indices;
}

}  // namespace morvo::host::convert
