#pragma once

#include <cstdint>

namespace morvo::gif {

// Expands the image's codes straight into the frame buffer until the end
// code, the row below the screen, or a code the table cannot hold yet.
void decodeImage();

// Stores the low byte of `value` at the cursor unless the column is beyond
// the screen, then advances the cursor.
void putPixel(int16_t value);

// Moves the cursor to the start of the image's next row, interlaced or not.
void nextRow();

}  // namespace morvo::gif
