#pragma once

#include <cstdint>
#include <vector>

namespace morvo::host::record {

// Scales RGB pictures (3 bytes a pixel) to one frame size by repeating the
// nearest source pixel: target pixel (x, y) shows source pixel
// (x * w / W, y * h / H), so 320x200 in 1280x960 gives columns of 4 and
// rows of 4 or 5.
class NearestScaler {
 public:
  NearestScaler(int width, int height) : width_(width), height_(height) {}

  // `out` becomes the width x height frame of the `from_width` x
  // `from_height` picture `rgb`.
  void scale(const std::vector<uint8_t>& rgb, int from_width, int from_height,
             std::vector<uint8_t>& out);

 private:
  int width_ = 0;
  int height_ = 0;
  int mapped_width_ = 0;
  std::vector<int> column_offsets_;  // byte offset in a source row, per target column
};

}  // namespace morvo::host::record
