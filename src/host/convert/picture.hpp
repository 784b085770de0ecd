#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvo::host::convert {

// The presentation shows its picture in mode 13h: 320x200 pixels on a 4:3
// screen, so that each pixel is 5 wide to 6 high.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenPixels = std::size_t{kScreenWidth} * kScreenHeight;
inline constexpr int kMostColours = 256;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// A decoded picture: 4 bytes a pixel (red, green, blue, alpha not
// premultiplied), row by row, square pixels.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// One colour a pixel, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  const Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// A picture of colour indices with its colour map.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;     // 1 to 256 colours
  std::vector<uint8_t> pixels;  // indices into `palette`, row by row
  uint8_t background = 0;       // the index of the screen outside the image
};

}  // namespace morvo::host::convert
