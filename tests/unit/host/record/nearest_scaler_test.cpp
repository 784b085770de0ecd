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
    scaler.scale(positions(c.from_width, c.from_height), c.from_width, c.from_height, frame);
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
    scaler.scale(positions(w, h), w, h, frame);
    EXPECT_EQ(frame.size(), 640u * 480 * 3);
    EXPECT_EQ(frame[(static_cast<std::size_t>(479) * 640 + 639) * 3], static_cast<uint8_t>(w - 1));
  }
}

TEST(NearestScaler, APictureShorterThanItsSizeGivesBlack) {
  NearestScaler scaler(640, 480);
  std::vector<uint8_t> frame(10, 7);
  scaler.scale(std::vector<uint8_t>(100, 7), 320, 200, frame);
  EXPECT_EQ(frame, std::vector<uint8_t>(640u * 480 * 3, 0));
}

}  // namespace
}  // namespace morvo::host::record
