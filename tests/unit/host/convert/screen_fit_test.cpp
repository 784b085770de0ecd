// Where a picture goes on the 4:3 screen of 320x200 pixels, and how it is
// scaled there.

#include "host/convert/screen_fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/convert/resampler.hpp"
#include "support/case_name.hpp"

namespace morvo::host::convert {
namespace {

using test::PrintTo;

struct FitCase {
  const char* name;
  int width;
  int height;
  ScreenArea area;
};

// A row of the screen is shown 1.2 times as high as a column is wide.
const FitCase kFitCases[] = {
    {"screen_picture_as_it_is", 320, 200, {0, 0, 320, 200}},
    {"four_to_three_fills", 640, 480, {0, 0, 320, 200}},
    {"four_to_three_small_fills", 4, 3, {0, 0, 320, 200}},
    {"wide_sixteen_to_nine", 1920, 1080, {0, 25, 320, 150}},
    {"sixteen_to_ten_is_not_a_screen_picture", 640, 400, {0, 16, 320, 167}},
    {"portrait_three_to_four", 480, 640, {70, 0, 180, 200}},
    {"square", 500, 500, {40, 0, 240, 200}},
    {"small_wide", 70, 46, {0, 12, 320, 175}},
    {"one_pixel", 1, 1, {40, 0, 240, 200}},
    {"a_line_keeps_one_row", 4000, 1, {0, 99, 320, 1}},
    {"a_column_keeps_one_column", 1, 4000, {159, 0, 1, 200}},
    {"largest_sides", 65535, 65535, {40, 0, 240, 200}},
};

class FittedArea : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedArea, KeepsThePicturesShapeCentred) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fittedArea(c.width, c.height), c.area);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FittedArea, ::testing::ValuesIn(kFitCases),
                         test::caseName<FitCase>);

RgbaImage filled(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
  return image;
}

TEST(FitToScreen, PutsThePictureBetweenBlackBars) {
  const RgbImage screen = fitToScreen(filled(960, 540, 200, 30, 90, 255));
  ASSERT_EQ(screen.pixels.size(), kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y) {
    const Rgb expected = y >= 25 && y < 175 ? Rgb{200, 30, 90} : Rgb{};
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(screen.at(x, y), expected) << x << "," << y;
  }
}

TEST(FitToScreen, ShowsTransparencyAsBlack) {
  RgbaImage image = filled(320, 200, 200, 100, 50, 255);
  for (std::size_t i = 3; i < image.rgba.size() / 2; i += 4) image.rgba[i] = 0;
  image.rgba[image.rgba.size() - 1] = 128;
  const RgbImage screen = fitToScreen(image);
  EXPECT_EQ(screen.at(0, 0), Rgb{});
  EXPECT_EQ(screen.at(10, 150), (Rgb{200, 100, 50}));
  EXPECT_EQ(screen.at(319, 199), (Rgb{100, 50, 25}));
}

TEST(FitToScreen, KeepsAScreenPictureExactly) {
  RgbaImage image{320, 200, {}};
  for (int i = 0; i < 320 * 200; ++i) {
    image.rgba.insert(image.rgba.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                         static_cast<uint8_t>(i * 7), 255});
  }
  const RgbImage screen = fitToScreen(image);
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    ASSERT_EQ(screen.pixels[i],
              (Rgb{image.rgba[4 * i], image.rgba[4 * i + 1], image.rgba[4 * i + 2]}));
  }
}

RgbImage stripes(int width, int height, int period) {
  RgbImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = (x / period) % 2 == 0 ? 255 : 0;
      image.pixels.push_back({v, v, static_cast<uint8_t>(y % 256)});
    }
  }
  return image;
}

TEST(Resample, ShrinkingAveragesFineDetail) {
  // Stripes one pixel wide, shrunk by 4: each target pixel is grey, not a
  // stripe picked at random.
  const RgbImage shrunk = resample(stripes(1280, 200, 1), 320, 200);
  for (int x = 1; x < 319; ++x) EXPECT_NEAR(shrunk.at(x, 100).r, 128, 3) << x;
}

TEST(Resample, EnlargingKeepsAFlatPictureFlatToItsEdges) {
  RgbImage flat{3, 2, std::vector<Rgb>(6, Rgb{17, 201, 99})};
  const RgbImage big = resample(flat, 320, 200);
  for (const Rgb& p : big.pixels) ASSERT_EQ(p, (Rgb{17, 201, 99}));
}

TEST(Resample, EnlargingByTwoKeepsWideStripesAndBlendsTheirEdges) {
  const RgbImage big = resample(stripes(160, 100, 8), 320, 200);
  EXPECT_EQ(big.at(8, 50).r, 255);
  EXPECT_EQ(big.at(24, 50).r, 0);
  EXPECT_GT(big.at(16, 50).r, 0);
  EXPECT_LT(big.at(16, 50).r, 255);
}

}  // namespace
}  // namespace morvo::host::convert
