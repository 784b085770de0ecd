#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/live/changed_area.hpp"
#include "host/live/view_geometry.hpp"

namespace morvo::machine {
class Vga;
}

namespace morvo::host {

// The emulated screen as RGB bytes at its native size, converted from the
// VGA's indices and DAC when the picture changed since the last look: only
// the pixels whose colour indices changed, eight at a time, unless the size
// or the colours changed. Where it changed is known from the indices, so that a host
// needs no copy of the picture it showed to find what to redraw.
class ScreenPicture {
 public:
  // True when the picture may have changed since the last call, and what
  // changed was converted.
  bool update(const machine::Vga& vga);

  const std::vector<uint8_t>& rgb() const { return rgb_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Each pixel's colour index, and the colours they stand for (an RGB
  // triple each), as of the last update.
  const std::vector<uint8_t>& indices() const { return indices_; }
  const std::array<uint8_t, 768>& colours() const { return colours_; }
  // Where the picture changed since the last call (or since the first
  // update), as ChangedPixels::areas: the pixels whose index changed, or
  // the whole picture once its size or its colours changed.
  std::vector<ViewRect> takeChanges(int band_rows);
  // Hands the converted picture over; the next update converts it whole.
  std::vector<uint8_t> take() { return std::move(rgb_); }

 private:
  // `count` pixels of `indices`, a picture of this size, from pixel `at`.
  void convert(const uint8_t* indices, std::size_t at, std::size_t count);

  std::optional<uint64_t> generation_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> next_indices_;
  std::array<uint8_t, 768> colours_{};
  int width_ = 0;
  int height_ = 0;
  // Since the last takeChanges.
  ChangedPixels changed_;
};

}  // namespace morvo::host
