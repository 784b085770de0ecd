#pragma once

#include <cstdint>
#include <span>

#include "host/convert/acceptance.hpp"

namespace morvo::host::convert {

// Whether the presentation plays the sound file `file`, and why not: its
// header read field by field in the one layout the presentation expects
// (format chunk first, then the data chunk, at most a fact chunk between),
// with the tests it makes of them.
Acceptance checkSound(std::span<const uint8_t> file);

}  // namespace morvo::host::convert
