#pragma once

#include "host/convert/picture.hpp"

namespace morvo::host::convert {

// `source` scaled to `width` x `height` (both at least 1) with a triangle
// filter that reaches one pixel of the coarser picture either side:
// bilinear when enlarging, and when shrinking a weighted average of every
// source pixel within a target pixel's width, so that fine detail blends
// instead of flickering. Equal sizes give the picture unchanged.
RgbImage resample(const RgbImage& source, int width, int height);

}  // namespace morvo::host::convert
