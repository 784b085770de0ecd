#include "host/sdl/x11_watch.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <type_traits>

#include "host/sdl/sdl_library.hpp"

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

// Xlib as SDL loaded it: the handlers must be those of the same library.
struct Xlib {
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;
  decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
};
Xlib xlib;

bool loadXlib() {
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  const auto find = [handle](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    return function != nullptr;
  };
  return find(xlib.set_error_handler, "XSetErrorHandler") &&
         find(xlib.set_io_error_handler, "XSetIOErrorHandler") &&
         find(xlib.set_io_error_exit_handler, "XSetIOErrorExitHandler") &&
         find(xlib.get_window_attributes, "XGetWindowAttributes");
}

}  // namespace

void watchX11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  if (!loadXlib()) return;
  watched_display = info.info.x11.display;
  watched_window = info.info.x11.window;
  xlib.set_error_handler(onProtocolError);
  xlib.set_io_error_handler(onConnectionError);
  xlib.set_io_error_exit_handler(watched_display, onConnectionErrorExit, nullptr);
}

bool x11DisplayLost() {
  return display_lost;
}

void probeX11Window() {
  if (!watched_display || display_lost) return;
  XWindowAttributes attributes;
  xlib.get_window_attributes(watched_display, watched_window, &attributes);
}

}  // namespace morvo::host
