#include "host/live/changed_area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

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
  ViewSize size = kSize;
};

class ChangedAreas : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAreas, HoldEveryChangedPixelBandByBandAndNoMore) {
  const ChangeCase& c = GetParam();
  const std::vector<uint8_t> before(static_cast<std::size_t>(c.size.width * c.size.height * 3), 9);
  std::vector<uint8_t> after = before;
  for (const Pixel& p : c.pixels) {
    after[static_cast<std::size_t>((p.y * c.size.width + p.x) * 3 + c.component)] = 1;
  }
  EXPECT_EQ(changedAreas(before, after, c.size, c.band_rows), c.expected);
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
        ChangeCase{"OneBandForAll", {{2, 1}, {4, 3}}, 1, 8, {{2, 1, 3, 3}}},
        // Runs far apart in a band are rectangles of their own, each from
        // the first to the last row that changed in it.
        ChangeCase{"FarApartInABand",
                   {{3, 0}, {4, 1}, {90, 2}, {91, 3}},
                   0,
                   8,
                   {{3, 0, 2, 2}, {90, 2, 2, 2}},
                   {100, 5}},
        ChangeCase{"JustUnderTheJoinGap", {{10, 1}, {26, 1}}, 1, 8, {{10, 1, 17, 1}}, {100, 5}},
        ChangeCase{
            "AtTheJoinGap", {{10, 1}, {27, 1}}, 1, 8, {{10, 1, 1, 1}, {27, 1, 1, 1}}, {100, 5}},
        ChangeCase{"ARunAcrossAWordOfBits",
                   {{62, 0}, {63, 0}, {64, 0}, {65, 4}},
                   2,
                   8,
                   {{62, 0, 4, 5}},
                   {130, 5}},
        ChangeCase{"TheLastColumnOfAWideRow", {{129, 3}}, 0, 2, {{129, 3, 1, 1}}, {130, 5}}),
    test::caseName<ChangeCase>);

TEST(ChangedAreas, PicturesTooShortForTheSizeHaveNone) {
  const std::vector<uint8_t> whole(static_cast<std::size_t>(kSize.width * kSize.height * 3), 9);
  const std::vector<uint8_t> short_one(whole.size() - 1, 1);
  EXPECT_TRUE(changedAreas(whole, short_one, kSize, 2).empty());
  EXPECT_TRUE(changedAreas(short_one, whole, kSize, 2).empty());
}

TEST(DifferingBytes, AWordAtATimeGivesTheBitOfEachDifferingByte) {
  // Every set of differing bytes, with the words at every alignment.
  std::vector<uint8_t> a(16);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 37 + 1);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (unsigned differing = 0; differing < 256; ++differing) {
      std::vector<uint8_t> b = a;
      for (unsigned i = 0; i < 8; ++i) {
        // A change in the top bit only, or the bottom one, must show alike.
        if (differing & (1u << i)) b[offset + i] ^= static_cast<uint8_t>(i % 2 == 0 ? 0x80 : 0x01);
      }
      EXPECT_EQ(differingBytes(a.data() + offset, b.data() + offset), differing)
          << "from " << offset;
    }
  }
}

TEST(ChangedAreas, FoundBitByBitAsColumnByColumnOverSizesAndEdits) {
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (const ViewSize size : {ViewSize{1, 1}, ViewSize{3, 9}, ViewSize{11, 4}, ViewSize{320, 200},
                              ViewSize{640, 480}, ViewSize{37, 23}}) {
    for (const int band_rows : {1, 8, 3}) {
      const std::vector<uint8_t> before(static_cast<std::size_t>(size.width * size.height * 3), 9);
      std::vector<uint8_t> after = before;
      for (int edit = 0; edit < 12; ++edit) {
        after[next(static_cast<uint32_t>(after.size()))] = 1;
      }
      // And a few short runs, some near each other.
      for (int edit = 0; edit < 4; ++edit) {
        const auto at = next(static_cast<uint32_t>(after.size()));
        for (uint32_t k = at; k < std::min<std::size_t>(at + 40, after.size()); k += 7)
          after[k] = 2;
      }
      // The reference, a column at a time: each band's changed columns in
      // runs, those less than the gap apart joined, each with its rows.
      const auto changed = [&](int x, int y) {
        const auto at = static_cast<long>((y * size.width + x) * 3);
        return !std::equal(before.begin() + at, before.begin() + at + 3, after.begin() + at);
      };
      std::vector<ViewRect> expected;
      for (int top = 0; top < size.height; top += band_rows) {
        const int end_row = std::min(top + band_rows, size.height);
        const auto column_changed = [&](int x) {
          for (int y = top; y < end_row; ++y) {
            if (changed(x, y)) return true;
          }
          return false;
        };
        for (int x = 0; x < size.width;) {
          if (!column_changed(x)) {
            ++x;
            continue;
          }
          const int first = x;
          int last = x;
          for (int column = x + 1; column < size.width && column - last <= ChangedPixels::kJoinGap;
               ++column) {
            if (column_changed(column)) last = column;
          }
          int first_row = end_row, last_row = top;
          for (int y = top; y < end_row; ++y) {
            for (int column = first; column <= last; ++column) {
              if (!changed(column, y)) continue;
              first_row = std::min(first_row, y);
              last_row = std::max(last_row, y);
            }
          }
          expected.push_back({first, first_row, last - first + 1, last_row - first_row + 1});
          x = last + 1;
        }
      }
      EXPECT_EQ(changedAreas(before, after, size, band_rows), expected)
          << size.width << "x" << size.height << " in bands of " << band_rows;
    }
  }
}

}  // namespace
}  // namespace morvo::host
