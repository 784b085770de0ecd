#include "host/outputs/screen_picture.hpp"

#include <algorithm>
#include <cstring>

#include "host/live/changed_area.hpp"
#include "machine/vga.hpp"

namespace morvo::host {

void ScreenPicture::convert(std::size_t at, std::size_t count) {
  const uint8_t* index = indices_.data() + at;
  uint8_t* out = rgb_.data() + at * 3;
  for (const uint8_t* end = index + count; index < end; ++index) {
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
    changed_.reset({width_, height_});
    changed_.markAll();
    unconverted_.reset({width_, height_});
    unconverted_.markAll();
    return true;
  }
  const auto row_bytes = static_cast<std::size_t>(width_);
  const std::size_t whole_words = row_bytes / 8 * 8;
  for (int y = 0; y < height_; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    const uint8_t* before = indices_.data() + at;
    const uint8_t* after = next_indices_.data() + at;
    // Most rows of a picture that changes in places are the same.
    if (std::memcmp(before, after, row_bytes) == 0) continue;
    std::size_t x = 0;
    for (; x < whole_words; x += 8) {
      if (const uint8_t bits = differingBytes(before + x, after + x)) {
        changed_.markEight(static_cast<int>(x), y, bits);
        unconverted_.markEight(static_cast<int>(x), y, bits);
      }
    }
    for (; x < row_bytes; ++x) {
      if (before[x] == after[x]) continue;
      changed_.mark(static_cast<int>(x), y);
      unconverted_.mark(static_cast<int>(x), y);
    }
  }
  indices_.swap(next_indices_);
  return true;
}

const std::vector<uint8_t>& ScreenPicture::rgb() {
  const auto row_pixels = static_cast<std::size_t>(width_);
  unconverted_.forEachRun([&](int y, int x0, int x1) {
    convert(static_cast<std::size_t>(y) * row_pixels + static_cast<std::size_t>(x0),
            static_cast<std::size_t>(x1 - x0));
  });
  unconverted_.clear();
  return rgb_;
}

std::vector<uint8_t> ScreenPicture::take() {
  rgb();
  return std::move(rgb_);
}

std::vector<ViewRect> ScreenPicture::takeChanges(int band_rows) {
  std::vector<ViewRect> areas = changed_.areas(band_rows);
  changed_.clear();
  return areas;
}

}  // namespace morvo::host
