#include "host/live/changed_area.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace morvo::host {

namespace {

constexpr std::size_t kWord = sizeof(uint64_t);

uint64_t wordAt(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, kWord);
  return word;
}

// The number of the first byte in memory order where two words that differ
// by `x` differ, and of the last one.
std::size_t firstDifferingByte(uint64_t x) {
  return static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countr_zero(x)
                                      : std::countl_zero(x)) /
         8;
}
std::size_t lastDifferingByte(uint64_t x) {
  return kWord - 1 -
         static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countl_zero(x)
                                      : std::countr_zero(x)) /
             8;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> differingBytes(const uint8_t* a,
                                                                  const uint8_t* b,
                                                                  std::size_t count) {
  std::size_t first = 0;
  for (; first + kWord <= count; first += kWord) {
    if (const uint64_t x = wordAt(a + first) ^ wordAt(b + first)) {
      first += firstDifferingByte(x);
      break;
    }
  }
  if (first + kWord > count) {
    while (first < count && a[first] == b[first]) ++first;
    if (first == count) return std::nullopt;
  }
  // From the end the same way; the first difference bounds the search.
  std::size_t end = count;
  for (; end >= first + kWord; end -= kWord) {
    if (const uint64_t x = wordAt(a + end - kWord) ^ wordAt(b + end - kWord)) {
      end -= kWord - 1 - lastDifferingByte(x);
      return std::pair{first, end};
    }
  }
  while (a[end - 1] == b[end - 1]) --end;
  return std::pair{first, end};
}

std::vector<ViewRect> bandsOfSpans(const std::vector<std::pair<int, int>>& spans, int band_rows) {
  std::vector<ViewRect> areas;
  const auto height = static_cast<int>(spans.size());
  const int band = std::max(band_rows, 1);
  for (int band_top = 0; band_top < height; band_top += band) {
    int left = 0;
    int right = 0;
    int top = -1;
    int bottom = 0;
    for (int y = band_top; y < std::min(band_top + band, height); ++y) {
      const auto [first, end] = spans[static_cast<std::size_t>(y)];
      if (first >= end) continue;
      left = top < 0 ? first : std::min(left, first);
      right = top < 0 ? end : std::max(right, end);
      if (top < 0) top = y;
      bottom = y + 1;
    }
    if (top >= 0) areas.push_back({left, top, right - left, bottom - top});
  }
  return areas;
}

std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size,
                                   int band_rows) {
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  const auto height = static_cast<std::size_t>(std::max(size.height, 0));
  const std::size_t row_bytes = width * 3;
  if (before.size() < row_bytes * height || after.size() < row_bytes * height) return {};
  std::vector<std::pair<int, int>> spans(height);
  for (std::size_t y = 0; y < height; ++y) {
    const auto bytes =
        differingBytes(before.data() + y * row_bytes, after.data() + y * row_bytes, row_bytes);
    if (bytes) {
      spans[y] = {static_cast<int>(bytes->first / 3),
                  static_cast<int>((bytes->second - 1) / 3 + 1)};
    }
  }
  return bandsOfSpans(spans, band_rows);
}

}  // namespace morvo::host
