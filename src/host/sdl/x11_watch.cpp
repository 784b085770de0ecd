#include "host/sdl/x11_watch.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace morvo::host {

namespace {

// Xlib calls its handlers on this thread, from inside the calls that meet
// the error.
bool display_lost = false;
Display* watched_display = nullptr;
Window watched_window = 0;

int onProtocolError(Display* /*display*/, XErrorEvent* /*event*/) {
  display_lost = true;
  return 0;
}

int onConnectionError(Display* /*display*/) {
  display_lost = true;
  return 0;
}

void onConnectionErrorExit(Display* /*display*/, void* /*data*/) {
  display_lost = true;
}

}  // namespace

void watchX11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched_display = info.info.x11.display;
  watched_window = info.info.x11.window;
  XSetErrorHandler(onProtocolError);
  XSetIOErrorHandler(onConnectionError);
  XSetIOErrorExitHandler(watched_display, onConnectionErrorExit, nullptr);
}

bool x11DisplayLost() {
  return display_lost;
}

void probeX11Window() {
  if (!watched_display || display_lost) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(watched_display, watched_window, &attributes);
}

}  // namespace morvo::host
