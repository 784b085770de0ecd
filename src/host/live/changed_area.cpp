#include "host/live/changed_area.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace morvo::host {

std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size,
                                   int band_rows) {
  std::vector<ViewRect> areas;
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  const auto height = static_cast<std::size_t>(std::max(size.height, 0));
  const auto band = static_cast<std::size_t>(std::max(band_rows, 1));
  const std::size_t row_bytes = width * 3;
  if (before.size() < row_bytes * height || after.size() < row_bytes * height) return areas;
  for (std::size_t band_top = 0; band_top < height; band_top += band) {
    std::size_t left = width;
    std::size_t right = 0;
    std::size_t top = height;
    std::size_t bottom = 0;
    for (std::size_t y = band_top; y < std::min(band_top + band, height); ++y) {
      const uint8_t* a = before.data() + y * row_bytes;
      const uint8_t* b = after.data() + y * row_bytes;
      if (std::memcmp(a, b, row_bytes) == 0) continue;
      top = std::min(top, y);
      bottom = y + 1;
      std::size_t first = 0;
      while (a[first] == b[first]) ++first;
      std::size_t last = row_bytes - 1;
      while (a[last] == b[last]) --last;
      left = std::min(left, first / 3);
      right = std::max(right, last / 3 + 1);
    }
    if (bottom == 0) continue;
    areas.push_back({static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top)});
  }
  return areas;
}

}  // namespace morvo::host
