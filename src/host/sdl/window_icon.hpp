#pragma once

#include <SDL.h>

namespace morvo::host {

// Gives `window` the icon of morvo's desktop entry (on X11 its
// _NET_WM_ICON), so that a task bar shows the same picture for the running
// window as for the menu entry.
void setWindowIcon(SDL_Window* window);

}  // namespace morvo::host
