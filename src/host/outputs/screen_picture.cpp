#include "host/outputs/screen_picture.hpp"

#include <algorithm>

#include "host/live/changed_area.hpp"
#include "machine/vga.hpp"

namespace morvo::host {

void ScreenPicture::markAllChanged() {
  changed_.assign(static_cast<std::size_t>(height_), {0, width_});
}

void ScreenPicture::convertRows(const uint8_t* indices, int first_row, int end_row) {
  const auto width = static_cast<std::size_t>(width_);
  const uint8_t* index = indices + static_cast<std::size_t>(first_row) * width;
  const uint8_t* end = indices + static_cast<std::size_t>(end_row) * width;
  uint8_t* out = rgb_.data() + static_cast<std::size_t>(first_row) * width * 3;
  for (; index < end; ++index) {
    const uint8_t* colour = &colours_[static_cast<std::size_t>(*index) * 3];
    *out++ = colour[0];
    *out++ = colour[1];
    *out++ = colour[2];
  }
}

bool ScreenPicture::update(const machine::Vga& vga) {
  const uint64_t generation = vga.generation();
  if (generation_ == generation) return false;
  generation_ = generation;
  int width = 0;
  int height = 0;
  vga.renderIndices(next_indices_, width, height);
  const std::array<uint8_t, 768> colours = vga.colours();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width != width_ || height != height_ || colours != colours_ || rgb_.size() != pixels * 3) {
    width_ = width;
    height_ = height;
    colours_ = colours;
    indices_.swap(next_indices_);
    rgb_.resize(pixels * 3);
    convertRows(indices_.data(), 0, height_);
    markAllChanged();
    return true;
  }
  const auto row_bytes = static_cast<std::size_t>(width_);
  for (int y = 0; y < height_; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    const auto span = differingBytes(indices_.data() + at, next_indices_.data() + at, row_bytes);
    if (!span) continue;
    convertRows(next_indices_.data(), y, y + 1);
    std::pair<int, int>& changed = changed_[static_cast<std::size_t>(y)];
    const auto first = static_cast<int>(span->first);
    const auto end = static_cast<int>(span->second);
    changed = changed.first < changed.second
                  ? std::pair{std::min(changed.first, first), std::max(changed.second, end)}
                  : std::pair{first, end};
  }
  indices_.swap(next_indices_);
  return true;
}

std::vector<ViewRect> ScreenPicture::takeChanges(int band_rows) {
  std::vector<ViewRect> areas = bandsOfSpans(changed_, band_rows);
  changed_.assign(static_cast<std::size_t>(height_), {0, 0});
  return areas;
}

}  // namespace morvo::host
