#pragma once

#include <cstdint>

namespace morvo::gif {

// The picture step: reads "vok^49.gif", loads its palette and decodes it
// into the mode-13h frame buffer.
void showGifPicture();

// The next byte of the picture file, 0 to 255; 0 past its end.
int16_t readByte();

}  // namespace morvo::gif
