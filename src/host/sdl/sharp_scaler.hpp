#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// Where the 8-bit components sit in a 32-bit pixel; each shift is a whole
// number of bytes.
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  uint32_t opaque_bits = 0;  // alpha, where the format has it
};

// The target pixel that each colour index stands for.
using PixelPalette = std::array<uint32_t, 256>;

// The 256 colours (an RGB triple each) as target pixels.
PixelPalette pixelPalette(const std::array<uint8_t, 768>& colours, PixelLayout layout);

// Scales a picture to the letterbox with sharp pixels: the result is that of
// blowing the picture up by whole pixels to sharpPrescale's size and then
// filtering that linearly down to the target size, so only the seams
// between two pixels are blended, and nothing at all where the target is a
// whole multiple. Done on the CPU in one pass, because most rows and
// columns are plain copies.
class SharpScaler {
 public:
  // `indices` holds from.width x from.height colour indices, which
  // `palette` makes target pixels; `out` points at the target's top-left
  // pixel, `pitch_bytes` apart row to row. Nothing is written when
  // `indices` is too short for `from` or a size is empty.
  void scale(const std::vector<uint8_t>& indices, const PixelPalette& palette, ViewSize from,
             ViewSize to, uint8_t* out, std::size_t pitch_bytes);
  // The same, where the target already holds the scaled picture of the
  // same sizes before the pixels in the source rectangle `changed` changed:
  // only the target pixels they reach are written. Returns that rectangle
  // of the target; empty when nothing was written.
  ViewRect rescale(const std::vector<uint8_t>& indices, const PixelPalette& palette, ViewSize from,
                   ViewSize to, uint8_t* out, std::size_t pitch_bytes, ViewRect changed);

 private:
  // One output column (or row) from source pixel `first`, blended with the
  // next one by `weight` / 256.
  struct Tap {
    int first = 0;
    int weight = 0;
  };

  // Target pixels [x, x + count) from one tap: a source pixel repeated, or
  // (count 1) a blend of two.
  struct Run {
    Tap tap;
    int x = 0;
    int count = 0;
  };

  static std::vector<Tap> tapsFor(int from, int to, int prescaled);
  static std::vector<Run> runsOf(const std::vector<Tap>& taps);
  // For each source pixel s of a direction, and for its end: the first
  // target pixel whose taps reach s or a later one, and the first whose
  // first tap is s or a later one.
  struct ReachTable {
    std::vector<int> reaching;
    std::vector<int> starting;
  };
  static ReachTable reachTable(const std::vector<Tap>& taps, int sources);
  // The target pixels [first, second) whose taps reach source pixels
  // [from, from + count).
  static std::pair<int, int> reach(const ReachTable& table, int from, int count);
  void prepare(ViewSize from, ViewSize to);
  // The source row resampled across, as target pixels; cached, because
  // neighbouring output rows come from the same source rows.
  // Only target pixels [x0, x1) are made. Where each source pixel is
  // repeated whole, the source pixels that make them, each once at its own
  // column.
  const uint32_t* acrossRow(const std::vector<uint8_t>& indices, const PixelPalette& palette,
                            int row, int x0, int x1);
  // Target pixels [x0, x1) of a row blended from two rows across, `a` and
  // `b`, into `out`.
  void blendRows(const uint32_t* a, const uint32_t* b, uint32_t weight, int x0, int x1,
                 uint32_t* out) const;
  // Where each source pixel is repeated whole: target pixels [x0, x1) of the
  // row that `tap` samples, in blended_.
  const uint32_t* repeatedRow(const std::vector<uint8_t>& indices, const PixelPalette& palette,
                              const Tap& tap, int x0, int x1);
  // The first of the column runs that reaches target column `x`.
  std::vector<Run>::const_iterator runAt(int x) const;

  ViewSize from_{};
  ViewSize to_{};
  std::vector<Tap> columns_;
  std::vector<Run> column_runs_;
  // Columns per source pixel where each is repeated whole; 0 otherwise.
  int whole_repeat_ = 0;
  std::vector<Tap> rows_;
  ReachTable column_reach_;
  ReachTable row_reach_;
  std::size_t from_row_bytes_ = 0;
  struct CachedRow {
    int row = -1;
    std::vector<uint32_t> pixels;
  };
  CachedRow cache_[2];
  // The last row blended from two, or repeated whole.
  std::vector<uint32_t> blended_;
  // The last row blended from two before it was repeated.
  std::vector<uint32_t> narrow_;
  int least_recent_ = 0;
};

}  // namespace morvo::host
