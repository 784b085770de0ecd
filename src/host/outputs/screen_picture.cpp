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
  // A graphics mode's indices are compared where the VGA keeps them; text
  // is drawn first.
  const uint8_t* shown = vga.graphicsIndices();
  int width = vga.geometry().width;
  int height = vga.geometry().height;
  if (!shown) {
    vga.renderIndices(rendered_, width, height);
    shown = rendered_.data();
  }
  const std::array<uint8_t, 768> colours = vga.colours();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width != width_ || height != height_ || colours != colours_ || rgb_.size() != pixels * 3) {
    width_ = width;
    height_ = height;
    colours_ = colours;
    indices_.assign(shown, shown + pixels);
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
    uint8_t* before = indices_.data() + at;
    const uint8_t* after = shown + at;
    // Most rows of a picture that changes in places are the same.
    if (std::memcmp(before, after, row_bytes) == 0) continue;
    std::size_t x = 0;
    for (; x < whole_words; x += 8) {
      if (const uint8_t bits = differingBytes(before + x, after + x)) {
        changed_.markEight(static_cast<int>(x), y, bits);
        unconverted_.markEight(static_cast<int>(x), y, bits);
        std::memcpy(before + x, after + x, 8);
      }
    }
    for (; x < row_bytes; ++x) {
      if (before[x] == after[x]) continue;
      changed_.mark(static_cast<int>(x), y);
      unconverted_.mark(static_cast<int>(x), y);
      before[x] = after[x];
    }
  }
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
