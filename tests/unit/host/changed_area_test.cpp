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

// The search a byte at a time, as the word-wise one must answer.
std::optional<std::pair<std::size_t, std::size_t>> bytewise(const uint8_t* a, const uint8_t* b,
                                                            std::size_t count) {
  std::size_t first = 0;
  while (first < count && a[first] == b[first]) ++first;
  if (first == count) return std::nullopt;
  std::size_t end = count;
  while (a[end - 1] == b[end - 1]) --end;
  return std::pair{first, end};
}

TEST(DifferingBytes, WordAtATimeFindsWhatAByteAtATimeFinds) {
  // Every length up to a few words, every first and last difference, and
  // the buffers at every alignment.
  std::vector<uint8_t> a(48 + 7, 5);
  for (std::size_t count = 0; count <= 40; ++count) {
    for (std::size_t offset = 0; offset < 8; offset += 3) {
      for (std::size_t first = 0; first <= count; ++first) {
        for (std::size_t last = first; last < std::max(count, first + 1); ++last) {
          std::vector<uint8_t> b = a;
          if (first < count) {
            b[offset + first] = 6;
            b[offset + last] = 7;
          }
          EXPECT_EQ(differingBytes(a.data() + offset, b.data() + offset, count),
                    bytewise(a.data() + offset, b.data() + offset, count))
              << count << " bytes from " << offset << ", " << first << " to " << last;
        }
      }
    }
  }
}

TEST(ChangedAreas, FoundWordAtATimeAsByteByByteOverSizesAndEdits) {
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
      // The reference: each band's changed pixels found byte by byte.
      std::vector<ViewRect> expected;
      for (int top = 0; top < size.height; top += band_rows) {
        int left = size.width, right = 0, first_row = -1, end_row = 0;
        for (int y = top; y < std::min(top + band_rows, size.height); ++y) {
          for (int x = 0; x < size.width; ++x) {
            const auto at = static_cast<std::size_t>((y * size.width + x) * 3);
            if (std::equal(before.begin() + static_cast<long>(at),
                           before.begin() + static_cast<long>(at + 3),
                           after.begin() + static_cast<long>(at))) {
              continue;
            }
            left = std::min(left, x);
            right = std::max(right, x + 1);
            if (first_row < 0) first_row = y;
            end_row = y + 1;
          }
        }
        if (first_row >= 0)
          expected.push_back({left, first_row, right - left, end_row - first_row});
      }
      EXPECT_EQ(changedAreas(before, after, size, band_rows), expected)
          << size.width << "x" << size.height << " in bands of " << band_rows;
    }
  }
}

}  // namespace
}  // namespace morvo::host
