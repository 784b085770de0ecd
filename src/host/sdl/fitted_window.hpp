#pragma once

#include <SDL_video.h>

#include "host/live/window_fit.hpp"

namespace morvo::host {

// Opens a window sized by fitWindow for the usable area of the first
// display and placed inside it. The frame is known only once the window
// manager has framed the window: the window is then fitted again with it.
// Null (SDL says why) when no window opens; `fit` is the size it got.
SDL_Window* openFittedWindow(const char* title, Uint32 flags, int requested_scale, WindowFit& fit);

}  // namespace morvo::host
