#pragma once

#include "host/convert/picture.hpp"

namespace morvo::host::convert {

// A rectangle of the 320x200 screen.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// Where a picture of `width` x `height` square pixels goes on the screen:
// as large as it fits, centred, in its own shape as the 4:3 screen shows
// it, the rest left to black bars. A picture of 320x200 is taken as a
// screen picture already (pixels 5:6) and fills the screen. Both sizes are
// at least 1.
ScreenArea fittedArea(int width, int height);

// The whole screen for `image`: the picture over black (its transparent
// parts black), scaled into its fitted area, black around it.
RgbImage fitToScreen(const RgbaImage& image);

}  // namespace morvo::host::convert
