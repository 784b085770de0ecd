#pragma once

#include <cstdint>
#include <span>

#include "host/convert/acceptance.hpp"

namespace morvo::host::convert {

// Whether the presentation shows the picture file `file`, and why not: the
// tests its picture step makes, then a walk through the image data as its
// decoder reads it, which tells a picture that runs out of data before it is
// drawn (a run-time error) from one that is shown.
Acceptance checkPicture(std::span<const uint8_t> file);

}  // namespace morvo::host::convert
