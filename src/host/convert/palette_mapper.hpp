#pragma once

#include <cstdint>
#include <vector>

#include "host/convert/picture.hpp"
#include "host/convert/screen_fit.hpp"

namespace morvo::host::convert {

// The index of `palette`'s colour nearest to `colour` (squared distance;
// the first of equals). The palette is not empty.
uint8_t nearestIndex(const std::vector<Rgb>& palette, const Rgb& colour);

// The indices of `screen`'s pixels in `palette`: inside `area` the nearest
// colour of each, or with `dither` the nearest to the pixel plus the error
// diffused from its neighbours (Floyd-Steinberg, every other row right to
// left); outside `area` `outside`. No error reaches beyond `area`, so that
// bars around the picture stay one colour.
std::vector<uint8_t> mapToPalette(const RgbImage& screen, const ScreenArea& area,
                                  const std::vector<Rgb>& palette, bool dither, uint8_t outside);

}  // namespace morvo::host::convert
