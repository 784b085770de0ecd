#pragma once

#include <cstdint>
#include <vector>

#include "host/view_geometry.hpp"

namespace morvo::host {

// The smallest rectangle of pixels that holds every pixel in which two
// pictures of 3-byte pixels and the same size differ; empty (no width or
// height) when they are the same.
ViewRect changedArea(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                     ViewSize size);

}  // namespace morvo::host
