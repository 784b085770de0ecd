#pragma once

#include <cstdint>

namespace morvo::gif {

// The next byte of the picture file, 0 to 255; 0 past its end.
int16_t readByte();

}  // namespace morvo::gif
