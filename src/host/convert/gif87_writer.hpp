#pragma once

#include <cstdint>
#include <vector>

#include "host/convert/picture.hpp"

namespace morvo::host::convert {

// The GIF87a file of `picture`: its size as the logical screen, its palette
// as the global colour map (padded with black to a power of two, at least
// 2), one image at (0, 0) of the same size, not interlaced and without a
// local colour map, and no extension. The picture's sides are 1 to 65535,
// its palette has 1 to 256 colours and every index lies in it.
std::vector<uint8_t> gif87File(const IndexedPicture& picture);

}  // namespace morvo::host::convert
