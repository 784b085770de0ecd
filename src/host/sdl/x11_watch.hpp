#pragma once

#include <SDL.h>

namespace morvo::host {

// Xlib ends the process when its connection to the X server breaks (the
// client killed, the server gone) and, by default, at a protocol error (a
// request on a window destroyed from outside). On X11 these handlers only
// note that the display was lost; the window host then ends the run with
// its outputs finished. Elsewhere nothing is watched.
void watchX11Display(SDL_Window* window);

// True once the X connection broke or the window went away.
bool x11DisplayLost();

// Asks the X server about the window, so that a window destroyed from
// outside is noticed even while nothing is drawn.
void probeX11Window();

}  // namespace morvo::host
