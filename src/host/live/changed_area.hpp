#pragma once

#include <cstdint>
#include <vector>

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// Where two pictures of 3-byte pixels and the same size differ: for each
// band of `band_rows` rows (from the top) that holds a change, the smallest
// rectangle in it that holds every changed pixel of the band, top to
// bottom. Changes far apart thus cost little more than their own pixels.
// None when the pictures are the same, or too short for the size.
std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size, int band_rows);

}  // namespace morvo::host
