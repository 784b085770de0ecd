#pragma once

#include <cstdint>

#include "gif/gif_state.hpp"
#include "platform/display.hpp"

namespace morvo::gif {

// Expands the image's codes straight into the frame buffer until the end
// code, the row below the screen, or a code the table cannot hold yet.
void decodeImage();

// Moves the cursor to the start of the image's next row, interlaced or not.
void nextRow();

// Stores the low byte of `value` at the cursor unless the column is beyond
// the screen, then advances the cursor. Inline: it runs once a pixel.
inline void putPixel(int16_t value) {
  PixelCursor& cursor = gifState.cursor;
  if (cursor.x < kScreenColumns) {
    // Rows below the screen land from offset 64,000 on and wrap at 65,536.
    platform::putFrameByte(static_cast<uint16_t>(cursor.rowBase + cursor.x),
                           static_cast<uint8_t>(value));
  }
  cursor.x = static_cast<int16_t>(cursor.x + 1);
  if (cursor.x == gifState.image.right) nextRow();
}

}  // namespace morvo::gif
