// Each pixel's palette index: the nearest colour, or with dithering the
// nearest once its neighbours' error is added, inside the picture's area
// only.

#include "host/convert/palette_mapper.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace morvo::host::convert {
namespace {

constexpr ScreenArea kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

RgbImage screenOf(const std::function<Rgb(int x, int y)>& colour) {
  RgbImage screen{kScreenWidth, kScreenHeight, {}};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) screen.pixels.push_back(colour(x, y));
  }
  return screen;
}

TEST(NearestIndex, TakesTheClosestColourAndTheFirstOfEquals) {
  const std::vector<Rgb> palette{{0, 0, 0}, {100, 100, 100}, {100, 100, 100}, {255, 0, 0}};
  EXPECT_EQ(nearestIndex(palette, {90, 95, 110}), 1);
  EXPECT_EQ(nearestIndex(palette, {200, 10, 20}), 3);
  EXPECT_EQ(nearestIndex(palette, {20, 20, 20}), 0);
}

TEST(MapToPalette, ExactColoursMapExactlyWithOrWithoutDithering) {
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}, {10, 200, 30}};
  const RgbImage screen =
      screenOf([&](int x, int y) { return palette[static_cast<std::size_t>((x * 7 + y) % 3)]; });
  for (const bool dither : {false, true}) {
    const std::vector<uint8_t> indices = mapToPalette(screen, kWholeScreen, palette, dither, 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      ASSERT_EQ(palette[indices[i]], screen.pixels[i]) << "pixel " << i << " dither " << dither;
    }
  }
}

TEST(MapToPalette, DitheringKeepsTheMeanThatTheNearestColourLoses) {
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  const RgbImage grey = screenOf([](int, int) { return Rgb{64, 64, 64}; });
  const auto mean = [&](const std::vector<uint8_t>& indices) {
    double total = 0;
    for (const uint8_t i : indices) total += palette[i].r;
    return total / static_cast<double>(indices.size());
  };
  EXPECT_EQ(mean(mapToPalette(grey, kWholeScreen, palette, false, 0)), 0);
  EXPECT_NEAR(mean(mapToPalette(grey, kWholeScreen, palette, true, 0)), 64, 1);
}

TEST(MapToPalette, NoErrorReachesTheBarsAroundTheArea) {
  // A grey between black and white everywhere, the bars included: the
  // bars take the outside index whatever error reached their edge. The
  // outside colour is black again, which the nearest search never picks.
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  const RgbImage screen = screenOf([](int, int) { return Rgb{128, 128, 128}; });
  const ScreenArea area{40, 10, 240, 180};
  const std::vector<uint8_t> indices = mapToPalette(screen, area, palette, true, 2);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= area.left && x < area.left + area.width && y >= area.top &&
                          y < area.top + area.height;
      const uint8_t index = indices[static_cast<std::size_t>(y * kScreenWidth + x)];
      if (inside) {
        ASSERT_NE(index, 2) << x << "," << y;
      } else {
        ASSERT_EQ(index, 2) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace morvo::host::convert
