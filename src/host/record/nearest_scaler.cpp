#include "host/record/nearest_scaler.hpp"

#include <cstring>

namespace morvo::host::record {

void NearestScaler::scale(const std::vector<uint8_t>& rgb, int from_width, int from_height,
                          std::vector<uint8_t>& out) {
  out.resize(static_cast<std::size_t>(width_) * height_ * 3);
  if (from_width <= 0 || from_height <= 0 ||
      rgb.size() < static_cast<std::size_t>(from_width) * from_height * 3) {
    std::memset(out.data(), 0, out.size());
    return;
  }
  if (mapped_width_ != from_width) {
    column_offsets_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) {
      column_offsets_[x] = static_cast<int>(static_cast<int64_t>(x) * from_width / width_) * 3;
    }
    mapped_width_ = from_width;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  int64_t previous_source_y = -1;
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = out.data() + static_cast<std::size_t>(y) * row_bytes;
    const int64_t source_y = static_cast<int64_t>(y) * from_height / height_;
    if (source_y == previous_source_y) {
      // A source row shown again is the row above once more.
      std::memcpy(row, row - row_bytes, row_bytes);
      continue;
    }
    previous_source_y = source_y;
    const uint8_t* source = rgb.data() + static_cast<std::size_t>(source_y) * from_width * 3;
    for (int x = 0; x < width_; ++x) {
      const uint8_t* pixel = source + column_offsets_[x];
      row[x * 3] = pixel[0];
      row[x * 3 + 1] = pixel[1];
      row[x * 3 + 2] = pixel[2];
    }
  }
}

}  // namespace morvo::host::record
