#include "host/changed_area.hpp"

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
  int component;  // which of its bytes changes
  ViewRect expected;
};

class ChangedArea : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedArea, HoldsEveryChangedPixelAndNoMore) {
  const ChangeCase& c = GetParam();
  const std::vector<uint8_t> before(static_cast<std::size_t>(kSize.width * kSize.height * 3), 9);
  std::vector<uint8_t> after = before;
  for (const Pixel& p : c.pixels) {
    after[static_cast<std::size_t>((p.y * kSize.width + p.x) * 3 + c.component)] = 1;
  }
  EXPECT_EQ(changedArea(before, after, kSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ChangedArea,
    testing::Values(ChangeCase{"None", {}, 0, {}},
                    ChangeCase{"FirstPixelsRed", {{0, 0}}, 0, {0, 0, 1, 1}},
                    ChangeCase{"LastPixelsBlue", {{6, 4}}, 2, {6, 4, 1, 1}},
                    ChangeCase{"TwoCorners", {{6, 0}, {0, 4}}, 1, {0, 0, 7, 5}},
                    ChangeCase{"ARowApart", {{2, 1}, {4, 3}}, 1, {2, 1, 3, 3}},
                    ChangeCase{"OneRowSpan", {{1, 2}, {5, 2}}, 2, {1, 2, 5, 1}}),
    test::caseName<ChangeCase>);

TEST(ChangedArea, PicturesTooShortForTheSizeHaveNone) {
  const std::vector<uint8_t> whole(static_cast<std::size_t>(kSize.width * kSize.height * 3), 9);
  const std::vector<uint8_t> short_one(whole.size() - 1, 1);
  EXPECT_EQ(changedArea(whole, short_one, kSize), ViewRect{});
  EXPECT_EQ(changedArea(short_one, whole, kSize), ViewRect{});
}

}  // namespace
}  // namespace morvo::host
