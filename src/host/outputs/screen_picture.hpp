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

// The emulated screen at its native size, as the VGA's colour indices and
// as RGB bytes, taken from the VGA when the picture changed since the last
// look. The RGB bytes are converted from the indices when they are asked
// for: only the pixels whose colour indices changed since, unless the size
// or the colours changed; a host that draws from the indices converts
// none. Where it changed is known from the indices, so
// that a host needs no copy of the picture it showed to find what to
// redraw.
class ScreenPicture {
 public:
  // True when the picture may have changed since the last call.
  bool update(const machine::Vga& vga);

  const std::vector<uint8_t>& rgb();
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
  std::vector<uint8_t> take();

 private:
  // `count` pixels from pixel `at` into the RGB bytes.
  void convert(std::size_t at, std::size_t count);

  std::optional<uint64_t> generation_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> indices_;
  // Text mode drawn as indices, to be compared.
  std::vector<uint8_t> rendered_;
  std::array<uint8_t, 768> colours_{};
  int width_ = 0;
  int height_ = 0;
  // Since the last takeChanges.
  ChangedPixels changed_;
  // Since the RGB bytes were last asked for.
  ChangedPixels unconverted_;
};

}  // namespace morvo::host
