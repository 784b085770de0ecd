#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morvo::machine {
class Vga;
}

namespace morvo::host {

// The emulated screen as RGB bytes at its native size, converted from the
// VGA's indices and DAC only when the picture changed since the last look.
class ScreenPicture {
 public:
  // True when the picture changed since the last call, and was converted.
  bool update(const machine::Vga& vga);

  const std::vector<uint8_t>& rgb() const { return rgb_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Hands the converted picture over; the next conversion makes a new one.
  std::vector<uint8_t> take() { return std::move(rgb_); }

 private:
  std::optional<uint64_t> generation_;
  std::vector<uint8_t> rgb_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace morvo::host
