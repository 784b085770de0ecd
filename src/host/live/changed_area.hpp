#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// Bit i set where byte i, in memory order, of the eight bytes at `a` and at
// `b` differs.
uint8_t differingBytes(const uint8_t* a, const uint8_t* b);

// Which pixels of a picture changed, a bit each, and the rectangles that a
// redraw of them takes.
class ChangedPixels {
 public:
  // Sized for `size`, with nothing changed.
  void reset(ViewSize size);
  void clear();
  void markAll();
  void mark(int x, int y);
  // Marks pixel x + i of row y for each bit i set in `bits`; x is a
  // multiple of 8.
  void markEight(int x, int y, uint8_t bits);

  // For each band of `band_rows` rows that holds a change, from the top:
  // its changed columns in runs, left to right, where runs less than
  // kJoinGap columns apart are one; each run's rectangle reaches from its
  // first to its last changed column and from the first to the last row of
  // the band that changed there. The melt's blocks, far apart in a band,
  // thus cost no more than their own pixels.
  std::vector<ViewRect> areas(int band_rows) const;
  // Calls `run`(y, first, end) for each run of changed pixels [first, end)
  // of row y, from the top, left to right.
  template <typename Run>
  void forEachRun(const Run& run) const {
    for (int y = 0; y < height_; ++y) {
      const uint64_t* bits = row(y);
      for (int x = nextColumn(bits, 0, true); x < width_;) {
        const int end = nextColumn(bits, x, false);
        run(y, x, end);
        x = nextColumn(bits, end, true);
      }
    }
  }

  // Joining two runs this close costs less than redrawing them apart.
  static constexpr int kJoinGap = 16;

 private:
  const uint64_t* row(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * words_per_row_;
  }
  // The first column from `x` on whose bit in `bits` is `set`; the width
  // when none.
  int nextColumn(const uint64_t* bits, int x, bool set) const;
  // Whether row y changed anywhere in columns [x0, x1).
  bool changedIn(int y, int x0, int x1) const;

  int width_ = 0;
  int height_ = 0;
  std::size_t words_per_row_ = 0;
  std::vector<uint64_t> bits_;
};

// Where two pictures of 3-byte pixels and the same size differ, as the
// rectangles of ChangedPixels::areas. None when the pictures are the same,
// or too short for the size.
std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size, int band_rows);

}  // namespace morvo::host
