#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// The first and one past the last of the `count` bytes where `a` and `b`
// differ; nothing when they are the same. Compared eight bytes at a time.
std::optional<std::pair<std::size_t, std::size_t>> differingBytes(const uint8_t* a,
                                                                  const uint8_t* b,
                                                                  std::size_t count);

// Where two pictures of 3-byte pixels and the same size differ: for each
// band of `band_rows` rows (from the top) that holds a change, the smallest
// rectangle in it that holds every changed pixel of the band, top to
// bottom. Changes far apart thus cost little more than their own pixels.
// None when the pictures are the same, or too short for the size.
std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size, int band_rows);

// The same bands from the changed columns of each row: `spans[y]` holds the
// first and one past the last changed pixel of row y, equal when none.
std::vector<ViewRect> bandsOfSpans(const std::vector<std::pair<int, int>>& spans, int band_rows);

}  // namespace morvo::host
