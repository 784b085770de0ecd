#pragma once

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// The window's size is a whole multiple of 640x480, so that the pixels of
// both graphics modes stay sharp: 320x200 and 640x480 on a 4:3 screen.
inline constexpr ViewSize kScaleUnit{640, 480};
inline constexpr int kLargestScale = 8;
// The window is never made smaller than this.
inline constexpr ViewSize kSmallestWindow{320, 240};

// What a window manager adds around a window's inside.
struct WindowFrame {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

struct WindowFit {
  ViewSize size;  // the window's inside
  int scale = 0;  // N of N x 640x480; 0 when even 640x480 does not fit
};

// The window for a usable desktop area of `usable`: the largest N x 640x480
// (N up to kLargestScale) that fits it with its frame, or `requested_scale`
// when that fits; when even 640x480 does not fit, the largest 4:3 size that
// does.
WindowFit fitWindow(ViewSize usable, WindowFrame frame, int requested_scale);

// Where a window's inside of `size` goes so that it is centred in the usable
// area `usable` with its frame, and its frame's top left corner is inside it.
ViewRect placeWindow(ViewRect usable, WindowFrame frame, ViewSize size);

}  // namespace morvo::host
