#include "host/sdl/window_icon.hpp"

#include <cstddef>
#include <cstdint>

#include "host/sdl/sdl_library.hpp"

namespace morvo::host {

namespace {

constexpr int kIconSize = MORVO_WINDOW_ICON_SIZE;
// Made at build time from the shipped picture by the desktop icons' own
// maker, so that both are the same picture.
constexpr uint8_t kIconRgba[] = {
#include "window_icon_rgba.inc"
};
static_assert(sizeof kIconRgba == static_cast<std::size_t>(kIconSize) * kIconSize * 4);

}  // namespace

void setWindowIcon(SDL_Window* window) {
  // SDL copies the pixels into the window's property and does not write
  // through the surface.
  SDL_Surface* icon =
      sdl().CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(kIconRgba), kIconSize, kIconSize,
                                           32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  // Without the icon the window is only plainer: nothing to report.
  if (icon == nullptr) return;
  sdl().SetWindowIcon(window, icon);
  sdl().FreeSurface(icon);
}

}  // namespace morvo::host
