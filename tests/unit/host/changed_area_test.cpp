#include "host/live/changed_area.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

constexpr ViewSize kSize{7, 5};

struct Pixel {
  int x;
  int y;
};

struct ChangeCase {
  const char* name;
  std::vector<Pixel> pixels;
  int component;  // which of each pixel's bytes changes
  int band_rows;
  std::vector<ViewRect> expected;
};

class ChangedAreas : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAreas, HoldEveryChangedPixelBandByBandAndNoMore) {
  const ChangeCase& c = GetParam();
  const std::vector<uint8_t> before(static_cast<std::size_t>(kSize.width * kSize.height * 3), 9);
  std::vector<uint8_t> after = before;
  for (const Pixel& p : c.pixels) {
    after[static_cast<std::size_t>((p.y * kSize.width + p.x) * 3 + c.component)] = 1;
  }
  EXPECT_EQ(changedAreas(before, after, kSize, c.band_rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ChangedAreas,
    testing::Values(
        ChangeCase{"None", {}, 0, 2, {}},
        ChangeCase{"FirstPixelsRed", {{0, 0}}, 0, 2, {{0, 0, 1, 1}}},
        ChangeCase{"LastPixelsBlueInAShortLastBand", {{6, 4}}, 2, 2, {{6, 4, 1, 1}}},
        ChangeCase{"TwoCornersApart", {{6, 0}, {0, 4}}, 1, 2, {{6, 0, 1, 1}, {0, 4, 1, 1}}},
        ChangeCase{"TwoInOneBand", {{2, 0}, {4, 1}}, 1, 2, {{2, 0, 3, 2}}},
        ChangeCase{"NeighbouringBands", {{2, 1}, {4, 2}}, 1, 2, {{2, 1, 1, 1}, {4, 2, 1, 1}}},
        ChangeCase{"OneRowSpan", {{1, 2}, {5, 2}}, 2, 2, {{1, 2, 5, 1}}},
        ChangeCase{"OneBandForAll", {{2, 1}, {4, 3}}, 1, 8, {{2, 1, 3, 3}}}),
    test::caseName<ChangeCase>);

TEST(ChangedAreas, PicturesTooShortForTheSizeHaveNone) {
  const std::vector<uint8_t> whole(static_cast<std::size_t>(kSize.width * kSize.height * 3), 9);
  const std::vector<uint8_t> short_one(whole.size() - 1, 1);
  EXPECT_TRUE(changedAreas(whole, short_one, kSize, 2).empty());
  EXPECT_TRUE(changedAreas(short_one, whole, kSize, 2).empty());
}

}  // namespace
}  // namespace morvo::host
