// A whole picture made into the screen the presentation shows.

#include "host/convert/picture_conversion.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/convert/colour_quantizer.hpp"
#include "host/convert/picture_check.hpp"

namespace morvo::host::convert {
namespace {

RgbaImage imageOf(int width, int height, const std::function<Rgb(int x, int y)>& colour) {
  RgbaImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
    }
  }
  return image;
}

Rgb shown(const IndexedPicture& picture, int x, int y) {
  return picture.palette[picture.pixels[static_cast<std::size_t>(y * picture.width + x)]];
}

// 256 colours that differ below the DAC's 6 bits too.
Rgb ownColour(int x, int y) {
  const int i = x / 20 + y * 16 / 200 * 16;
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)};
}

TEST(ScreenPicture, AScreenPictureOf256ColoursIsKeptExactly) {
  for (const bool dither : {false, true}) {
    std::string error;
    const auto picture = screenPicture(imageOf(320, 200, ownColour), {.dither = dither}, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->palette.size(), 256u);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(shown(*picture, x, y), ownColour(x, y));
    }
  }
}

TEST(ScreenPicture, BarsAreBlackAndTheBackground) {
  // A picture of many colours that holds no black: black is added for the
  // bars, within 256 colours.
  const auto colour = [](int x, int y) {
    return Rgb{static_cast<uint8_t>(40 + x % 200), static_cast<uint8_t>(40 + y % 200),
               static_cast<uint8_t>(40 + (x * y) % 200)};
  };
  std::string error;
  const auto picture = screenPicture(imageOf(1600, 900, colour), {}, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_LE(picture->palette.size(), 256u);
  EXPECT_EQ(picture->palette[picture->background], Rgb{});
  for (int y = 0; y < 200; ++y) {
    const bool bar = y < 25 || y >= 175;
    for (int x = 0; x < 320; ++x) {
      const uint8_t index = picture->pixels[static_cast<std::size_t>(y * 320 + x)];
      if (bar) {
        ASSERT_EQ(index, picture->background) << x << "," << y;
      } else {
        ASSERT_NE(picture->palette[index], Rgb{}) << x << "," << y;
      }
    }
  }
}

TEST(ScreenPicture, ManyColoursBecomeColoursTheDacShowsAsTheyAre) {
  const auto colour = [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 199),
               static_cast<uint8_t>((x ^ y) & 0xFF)};
  };
  std::string error;
  const auto picture = screenPicture(imageOf(320, 200, colour), {}, error);
  ASSERT_TRUE(picture) << error;
  for (const Rgb& c : picture->palette) {
    EXPECT_EQ(widenedLevel(c.r >> 2), c.r);
    EXPECT_EQ(widenedLevel(c.g >> 2), c.g);
    EXPECT_EQ(widenedLevel(c.b >> 2), c.b);
  }
}

TEST(ScreenPicture, RefusesAnImageWithoutItsPixels) {
  std::string error;
  EXPECT_FALSE(screenPicture(RgbaImage{0, 10, {}}, {}, error));
  EXPECT_EQ(error, "the picture has no pixels");
  EXPECT_FALSE(screenPicture(RgbaImage{10, 10, std::vector<uint8_t>(399)}, {}, error));
  EXPECT_EQ(error, "the picture has fewer pixels than its size");
}

TEST(ConvertPicture, WritesAFileThePresentationShows) {
  std::string error;
  const auto file = convertPicture(imageOf(640, 480, ownColour), {.dither = true}, error);
  ASSERT_TRUE(file) << error;
  const Acceptance verdict = checkPicture(*file);
  EXPECT_TRUE(verdict.accepted) << verdict.reason;
  EXPECT_TRUE(verdict.notes.empty());
}

}  // namespace
}  // namespace morvo::host::convert
