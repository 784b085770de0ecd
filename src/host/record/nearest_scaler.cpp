#include "host/record/nearest_scaler.hpp"

#include <cstring>

namespace morvo::host::record {

NearestScaler::NearestScaler(int width, int height) : width_(width), height_(height) {
  // The 4:3 box at the full height; both its sides and its left edge stay
  // even, as 4:2:0 video keeps a colour for each 2x2 block.
  box_width_ = width * 3 <= height * 4 ? width : (height * 4 / 3) & ~1;
  box_left_ = ((width - box_width_) / 2) & ~1;
}

void NearestScaler::prepare(int from_width) {
  if (mapped_width_ == from_width || from_width <= 0) return;
  column_offsets_.resize(static_cast<std::size_t>(box_width_));
  for (std::size_t x = 0; x < column_offsets_.size(); ++x) {
    column_offsets_[x] = static_cast<int>(static_cast<int64_t>(x) * from_width / box_width_) * 3;
  }
  mapped_width_ = from_width;
}

void NearestScaler::scale(const uint8_t* rgb, std::size_t rgb_size, int from_width, int from_height,
                          std::vector<uint8_t>& out) {
  out.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  prepare(from_width);
  scaleRows(rgb, rgb_size, from_width, from_height, out.data(), 0, height_);
}

void NearestScaler::scaleRows(const uint8_t* rgb, std::size_t rgb_size, int from_width,
                              int from_height, uint8_t* out, int first_row, int end_row) const {
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  if (from_width <= 0 || from_height <= 0 || mapped_width_ != from_width ||
      rgb_size < static_cast<std::size_t>(from_width) * static_cast<std::size_t>(from_height) * 3) {
    std::memset(out + static_cast<std::size_t>(first_row) * row_bytes, 0,
                static_cast<std::size_t>(end_row - first_row) * row_bytes);
    return;
  }
  const auto left_bytes = static_cast<std::size_t>(box_left_) * 3;
  const auto box_bytes = static_cast<std::size_t>(box_width_) * 3;
  int64_t previous_source_y = -1;
  for (int y = first_row; y < end_row; ++y) {
    uint8_t* row = out + static_cast<std::size_t>(y) * row_bytes;
    const int64_t source_y = static_cast<int64_t>(y) * from_height / height_;
    if (source_y == previous_source_y) {
      // A source row shown again is the row above once more.
      std::memcpy(row, row - row_bytes, row_bytes);
      continue;
    }
    previous_source_y = source_y;
    std::memset(row, 0, left_bytes);
    std::memset(row + left_bytes + box_bytes, 0, row_bytes - left_bytes - box_bytes);
    const uint8_t* source =
        rgb + static_cast<std::size_t>(source_y) * static_cast<std::size_t>(from_width) * 3;
    uint8_t* box = row + left_bytes;
    for (std::size_t x = 0; x < column_offsets_.size(); ++x) {
      const uint8_t* pixel = source + column_offsets_[x];
      box[x * 3] = pixel[0];
      box[x * 3 + 1] = pixel[1];
      box[x * 3 + 2] = pixel[2];
    }
  }
}

}  // namespace morvo::host::record
