#pragma once

#include <cstdint>
#include <vector>

namespace morvo::host::record {

// Scales RGB pictures (3 bytes a pixel) to one frame size by repeating the
// nearest source pixel. A 4:3 frame is the picture's box; a wider one shows
// the box at the frame's full height in its middle, black at the sides.
// Target pixel (x, y) of the box shows source pixel (x * w / W, y * h / H),
// so 320x200 in 1280x960 gives columns of 4 and rows of 4 or 5: every
// source pixel is a block of whole target pixels, of one size wherever the
// box is a whole multiple of the picture.
class NearestScaler {
 public:
  NearestScaler(int width, int height);

  // `out` becomes the width x height frame of the `from_width` x
  // `from_height` picture `rgb`; black when `rgb` is too short for that size.
  void scale(const uint8_t* rgb, std::size_t rgb_size, int from_width, int from_height,
             std::vector<uint8_t>& out);
  // Only rows [first_row, end_row) of `out`, which already holds the frame
  // size, so that threads can each make a band of one frame.
  void scaleRows(const uint8_t* rgb, std::size_t rgb_size, int from_width, int from_height,
                 uint8_t* out, int first_row, int end_row) const;
  // Maps a picture of this width before scaleRows is called from threads.
  void prepare(int from_width);

  int boxLeft() const { return box_left_; }
  int boxWidth() const { return box_width_; }

 private:
  int width_ = 0;
  int height_ = 0;
  int box_left_ = 0;
  int box_width_ = 0;
  int mapped_width_ = 0;
  std::vector<int> column_offsets_;  // byte offset in a source row, per box column
};

}  // namespace morvo::host::record
