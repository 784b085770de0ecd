#include "host/sdl/fitted_window.hpp"

#include "host/sdl/sdl_library.hpp"

namespace morvo::host {

namespace {

ViewRect usableArea(int display) {
  SDL_Rect area{};
  if (sdl().GetDisplayUsableBounds(display, &area) != 0 &&
      sdl().GetDisplayBounds(display, &area) != 0) {
    return {0, 0, kScaleUnit.width, kScaleUnit.height};
  }
  return {area.x, area.y, area.w, area.h};
}

}  // namespace

SDL_Window* openFittedWindow(const char* title, Uint32 flags, int requested_scale, WindowFit& fit) {
  ViewRect usable = usableArea(0);
  fit = fitWindow({usable.width, usable.height}, {}, requested_scale);
  const ViewRect first = placeWindow(usable, {}, fit.size);
  SDL_Window* window =
      sdl().CreateWindow(title, first.x, first.y, first.width, first.height, flags);
  if (!window) return nullptr;

  WindowFrame frame;
  if (sdl().GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) !=
      0) {
    return window;
  }
  const int display = sdl().GetWindowDisplayIndex(window);
  if (display >= 0) usable = usableArea(display);
  fit = fitWindow({usable.width, usable.height}, frame, requested_scale);
  const ViewRect framed = placeWindow(usable, frame, fit.size);
  sdl().SetWindowSize(window, framed.width, framed.height);
  sdl().SetWindowPosition(window, framed.x, framed.y);
  return window;
}

}  // namespace morvo::host
