#include "host/record/nearest_scaler.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace morvo::host::record {
namespace {

// A picture whose every pixel tells where it came from: red its column,
// green its row.
std::vector<uint8_t> positions(int width, int height) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {uint8_t(x), uint8_t(y), 9});
  }
  return rgb;
}

TEST(NearestScaler, EachSourcePixelBecomesABlockOfWholePixels) {
  struct Case {
    int from_width, from_height;
    std::vector<int> widths, heights;  // the blocks' sizes that occur
  };
  const Case cases[] = {
      {320, 200, {4}, {4, 5}},
      {640, 480, {2}, {2}},
      {640, 400, {2}, {2, 3}},
  };
  for (const Case& c : cases) {
    NearestScaler scaler(1280, 960);
    std::vector<uint8_t> frame;
    const std::vector<uint8_t> picture = positions(c.from_width, c.from_height);
    scaler.scale(picture.data(), picture.size(), c.from_width, c.from_height, frame);
    ASSERT_EQ(frame.size(), 1280u * 960 * 3);
    std::map<int, int> rows_per_source;
    std::map<int, int> columns_per_source;
    for (int y = 0; y < 960; ++y) {
      const uint8_t* row = &frame[static_cast<std::size_t>(y) * 1280 * 3];
      // Green is the row modulo 256; the rows come in order.
      ASSERT_EQ(row[1], static_cast<uint8_t>(y * c.from_height / 960)) << y;
      ++rows_per_source[y * c.from_height / 960];
    }
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(frame[static_cast<std::size_t>(x) * 3],
                static_cast<uint8_t>(x * c.from_width / 1280));
      ASSERT_EQ(frame[static_cast<std::size_t>(x) * 3 + 2], 9);
      ++columns_per_source[x * c.from_width / 1280];
    }
    EXPECT_EQ(static_cast<int>(rows_per_source.size()), c.from_height);
    EXPECT_EQ(static_cast<int>(columns_per_source.size()), c.from_width);
    for (const auto& [source, count] : rows_per_source) {
      EXPECT_NE(std::find(c.heights.begin(), c.heights.end(), count), c.heights.end())
          << c.from_width << "x" << c.from_height << " row " << source << ": " << count;
    }
    for (const auto& [source, count] : columns_per_source) {
      EXPECT_NE(std::find(c.widths.begin(), c.widths.end(), count), c.widths.end());
    }
  }
}

TEST(NearestScaler, ModeChangesKeepTheFrameSize) {
  NearestScaler scaler(640, 480);
  std::vector<uint8_t> frame;
  for (const auto& [w, h] : {std::pair{320, 200}, {640, 480}, {640, 400}, {320, 200}}) {
    const std::vector<uint8_t> picture = positions(w, h);
    scaler.scale(picture.data(), picture.size(), w, h, frame);
    EXPECT_EQ(frame.size(), 640u * 480 * 3);
    EXPECT_EQ(frame[(static_cast<std::size_t>(479) * 640 + 639) * 3], static_cast<uint8_t>(w - 1));
  }
}

TEST(NearestScaler, APictureShorterThanItsSizeGivesBlack) {
  NearestScaler scaler(640, 480);
  std::vector<uint8_t> frame(10, 7);
  const std::vector<uint8_t> picture(100, 7);
  scaler.scale(picture.data(), picture.size(), 320, 200, frame);
  EXPECT_EQ(frame, std::vector<uint8_t>(640u * 480 * 3, 0));
}

TEST(NearestScaler, WideFramesShowThePictureAtFullHeightBetweenBlackBars) {
  struct Case {
    int width, height;
    int left, box_width;
  };
  const Case cases[] = {
      {1920, 1080, 240, 1440},
      {1280, 720, 160, 960},
      {320, 180, 40, 240},
      {1280, 960, 0, 1280},
  };
  for (const Case& c : cases) {
    NearestScaler scaler(c.width, c.height);
    EXPECT_EQ(scaler.boxLeft(), c.left) << c.width;
    EXPECT_EQ(scaler.boxWidth(), c.box_width) << c.width;
    const std::vector<uint8_t> picture(640u * 480 * 3, 200);
    std::vector<uint8_t> frame;
    scaler.scale(picture.data(), picture.size(), 640, 480, frame);
    ASSERT_EQ(frame.size(),
              static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3);
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.left && x < c.left + c.box_width;
        ASSERT_EQ(frame[(static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                         static_cast<std::size_t>(x)) *
                        3],
                  inside ? 200 : 0)
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace morvo::host::record
