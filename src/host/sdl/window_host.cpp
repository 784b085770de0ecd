#include "host/sdl/window_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "host/changed_area.hpp"
#include "host/screen_picture.hpp"
#include "host/sdl/audio_output.hpp"
#include "host/sdl/fitted_window.hpp"
#include "host/sdl/key_mapping.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/sharp_scaler.hpp"
#include "host/sdl/x11_watch.hpp"
#include "host/stop_signals.hpp"
#include "host/view_geometry.hpp"
#include "host/wall_clock_pacer.hpp"
#include "host/window_fit.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

namespace {

// A long sleep is cut into slices so that closing the window or a signal
// still acts at once.
constexpr machine::Nanoseconds kSleepSlice_ns = 50'000'000;
// A new picture is compared with the one shown in bands of this many rows,
// and each band is redrawn only where it changed: the melt's blocks, far
// apart, then cost little more than their own pixels.
constexpr int kBandRows = 8;
// How often the window is looked for while nothing is drawn on it.
constexpr machine::Nanoseconds kWindowProbePeriod_ns = 1'000'000'000;

bool isFullscreen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// SDL falls back on these when there is no display at all; a window there
// is seen by nobody, unless they were asked for by name.
bool drawsNowhere(const char* video_driver) {
  return SDL_strcmp(video_driver, "offscreen") == 0 || SDL_strcmp(video_driver, "dummy") == 0;
}

bool windowNeedsDrawing(Uint8 window_event) {
  switch (window_event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct WindowHost::Impl {
  WindowOptions options;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  bool sdl_started = false;
  SDL_Window* window = nullptr;
  SharpScaler scaler;
  // Where the window's own pixels are not 32-bit: the picture is scaled
  // here first, and SDL converts it.
  SDL_Surface* canvas = nullptr;

  ScreenPicture picture;
  // The picture as the window shows it, so that a new one redraws only
  // the part that changed; a copy, as ScreenPicture converts in place.
  std::vector<uint8_t> shown;
  ViewSize shown_size{};
  bool needs_draw = true;
  bool closed = false;
  machine::Nanoseconds next_probe_ns = kWindowProbePeriod_ns;

  WallClockPacer pacer;
  AudioOutput audio;

  explicit Impl(WindowOptions o) : options(o) {}
  ~Impl();

  machine::Nanoseconds wallNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                started)
        .count();
  }

  bool open(std::string& error);
  void keepPace(machine::Machine& machine);
  void takeEvents(machine::Machine& machine);
  // Stops the run when a signal came or the display went away.
  void stopWhenAsked();
  [[noreturn]] void quit(machine::HostQuit::Cause cause);
  void onKeyDown(machine::Machine& machine, const SDL_KeyboardEvent& event);
  void toggleFullscreen();
  void saveScreenshotOf(machine::Machine& machine);
  // Redraws what changed since the last frame, or everything when needed.
  void show();
  void draw();
  // Draws the part of the picture in `changed` into the letterbox `box`;
  // the part of the window written, empty for none.
  ViewRect drawPicture(SDL_Surface* surface, ViewRect box, ViewRect changed);
  // Takes the part in `changed` of the new picture into `shown`.
  void keepShown(ViewRect changed);
};

WindowHost::Impl::~Impl() {
  if (canvas) SDL_FreeSurface(canvas);
  // On a lost display SDL would wait for ever for the server to confirm the
  // window's end; the window is gone with the connection anyway.
  if (window && !x11DisplayLost()) SDL_DestroyWindow(window);
}

bool WindowHost::Impl::open(std::string& error) {
  // A variable set empty names nothing, as SDL itself reads it.
  const auto named = [](const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
  };
  // Without a display server SDL would only probe its drivers, and some of
  // them complain on the terminal while they do. A driver named in
  // SDL_VIDEODRIVER (a console one, say) is still tried.
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  sdl_started = true;
  // SDL would turn SIGINT and SIGTERM into a quit event, which reads as a
  // person closing the window; the launcher's own handlers stop the run as
  // a signal instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // With only an X display named, an X server that does not answer would
  // send SDL on to its Wayland driver, whose library complains on the
  // terminal about a session it was never told of. The hint overrides an
  // SDL_VIDEODRIVER set empty.
  if (named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (!named("SDL_VIDEODRIVER") && drawsNowhere(driver))) {
    error = std::string("no display; SDL offers only its ") + (driver ? driver : "unknown") +
            " video driver";
    return false;
  }
  // The picture is scaled on the CPU into the window's own framebuffer. On
  // X11, shared memory hands that to the server for the least work, where a
  // texture framebuffer on a software OpenGL costs a whole extra pass per
  // frame; the SDL_FRAMEBUFFER_ACCELERATION environment variable still
  // decides. Elsewhere SDL's own choice stands.
  if (SDL_strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowFit fit;
  window = openFittedWindow("morvo", flags, options.scale, fit);
  if (!window) {
    error = SDL_GetError();
    return false;
  }
  watchX11Display(window);
  if (options.scale > fit.scale) {
    std::fprintf(stderr, "morvo: --scale %d does not fit the screen; the window is %dx%d\n",
                 options.scale, fit.size.width, fit.size.height);
  }
  SDL_SetWindowMinimumSize(window, kSmallestWindow.width, kSmallestWindow.height);
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  if (!SDL_GetWindowSurface(window)) {
    error = SDL_GetError();
    return false;
  }
  draw();
  return true;
}

void WindowHost::Impl::keepPace(machine::Machine& machine) {
  const machine::Nanoseconds delay_ns = pacer.delayFor(machine.now(), wallNs());
  if (delay_ns <= 0) return;
  const machine::Nanoseconds until_ns = wallNs() + delay_ns;
  for (;;) {
    const machine::Nanoseconds left_ns = until_ns - wallNs();
    if (left_ns <= 0) break;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(left_ns, kSleepSlice_ns)));
    if (left_ns > kSleepSlice_ns) takeEvents(machine);
  }
}

void WindowHost::Impl::stopWhenAsked() {
  if (caughtStopSignal() != 0) quit(machine::HostQuit::Cause::signal);
  if (x11DisplayLost()) quit(machine::HostQuit::Cause::displayLost);
}

void WindowHost::Impl::takeEvents(machine::Machine& machine) {
  stopWhenAsked();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quit(machine::HostQuit::Cause::windowClosed);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          quit(machine::HostQuit::Cause::windowClosed);
        }
        if (windowNeedsDrawing(event.window.event)) needs_draw = true;
        break;
      case SDL_KEYDOWN:
        onKeyDown(machine, event.key);
        break;
      case SDL_TEXTINPUT:
        for (const machine::Keystroke& key : keystrokesForText(event.text.text)) {
          machine.keyboard().type(key);
        }
        break;
      default:
        break;
    }
  }
  stopWhenAsked();
}

void WindowHost::Impl::quit(machine::HostQuit::Cause cause) {
  closed = true;
  throw machine::HostQuit{cause};
}

void WindowHost::Impl::onKeyDown(machine::Machine& machine, const SDL_KeyboardEvent& event) {
  switch (hostActionFor(event.keysym.sym, event.keysym.mod)) {
    case HostAction::toggleFullscreen:
      if (!event.repeat) toggleFullscreen();
      return;
    case HostAction::screenshot:
      if (!event.repeat) saveScreenshotOf(machine);
      return;
    case HostAction::none:
      break;
  }
  if (const auto key = keystrokeForKey(event.keysym.sym, event.keysym.mod)) {
    machine.keyboard().type(*key);
  }
}

void WindowHost::Impl::toggleFullscreen() {
  const bool to_fullscreen = !isFullscreen(window);
  if (SDL_SetWindowFullscreen(window, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return;
  }
  SDL_ShowCursor(to_fullscreen ? SDL_DISABLE : SDL_ENABLE);
  needs_draw = true;
}

void WindowHost::Impl::saveScreenshotOf(machine::Machine& machine) {
  picture.update(machine.vga());
  std::error_code ec;
  const std::filesystem::path directory = std::filesystem::current_path(ec) / "capture";
  std::string error;
  if (const auto path =
          saveScreenshot(directory, picture.rgb(), {picture.width(), picture.height()}, error)) {
    std::fprintf(stderr, "morvo: screenshot saved as %s\n", path->c_str());
  } else {
    std::fprintf(stderr, "morvo: screenshot not saved: %s\n", error.c_str());
  }
}

void WindowHost::Impl::show() {
  const ViewSize size{picture.width(), picture.height()};
  if (needs_draw || size != shown_size) {
    draw();
    return;
  }
  const std::vector<ViewRect> changes = changedAreas(shown, picture.rgb(), size, kBandRows);
  if (changes.empty()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const ViewRect box = letterbox({surface->w, surface->h});
  std::vector<SDL_Rect> areas;
  for (const ViewRect& changed : changes) {
    const ViewRect drawn = drawPicture(surface, box, changed);
    keepShown(changed);
    if (drawn.width > 0) areas.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
  }
  if (!areas.empty()) {
    SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
  }
}

void WindowHost::Impl::draw() {
  needs_draw = false;
  shown = picture.rgb();
  shown_size = {picture.width(), picture.height()};
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const ViewRect box = letterbox({surface->w, surface->h});
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const SDL_Rect borders[] = {
      {0, 0, surface->w, box.y},
      {0, box.y + box.height, surface->w, surface->h - box.y - box.height},
      {0, box.y, box.x, box.height},
      {box.x + box.width, box.y, surface->w - box.x - box.width, box.height},
  };
  if (box.width > 0 && box.height > 0 && picture.width() > 0) {
    SDL_FillRects(surface, borders, 4, black);
    drawPicture(surface, box, {0, 0, picture.width(), picture.height()});
  } else {
    SDL_FillRect(surface, nullptr, black);
  }
  SDL_UpdateWindowSurface(window);
}

void WindowHost::Impl::keepShown(ViewRect changed) {
  const auto row_bytes = static_cast<std::size_t>(shown_size.width) * 3;
  const auto span_at = static_cast<std::size_t>(changed.x) * 3;
  const auto span_bytes = static_cast<std::size_t>(changed.width) * 3;
  for (auto y = static_cast<std::size_t>(changed.y);
       y < static_cast<std::size_t>(changed.y + changed.height); ++y) {
    std::memcpy(shown.data() + y * row_bytes + span_at,
                picture.rgb().data() + y * row_bytes + span_at, span_bytes);
  }
}

ViewRect WindowHost::Impl::drawPicture(SDL_Surface* surface, ViewRect box, ViewRect changed) {
  const SDL_PixelFormat& format = *surface->format;
  const ViewSize size{box.width, box.height};
  const bool whole_bytes = format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
                           format.Rshift % 8 == 0 && format.Gshift % 8 == 0 &&
                           format.Bshift % 8 == 0;
  if (format.BytesPerPixel == 4 && whole_bytes) {
    if (SDL_LockSurface(surface) != 0) return {};
    auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<std::size_t>(box.y) * static_cast<std::size_t>(surface->pitch) +
                   static_cast<std::size_t>(box.x) * 4;
    const ViewRect drawn =
        scaler.rescale(picture.rgb(), {picture.width(), picture.height()}, size, pixels,
                       static_cast<std::size_t>(surface->pitch),
                       {format.Rshift, format.Gshift, format.Bshift, format.Amask}, changed);
    SDL_UnlockSurface(surface);
    return {box.x + drawn.x, box.y + drawn.y, drawn.width, drawn.height};
  }
  if (!canvas || canvas->w != box.width || canvas->h != box.height) {
    if (canvas) SDL_FreeSurface(canvas);
    canvas = SDL_CreateRGBSurfaceWithFormat(0, box.width, box.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!canvas) return {};
    // A new canvas holds nothing yet.
    changed = {0, 0, picture.width(), picture.height()};
  }
  const ViewRect drawn =
      scaler.rescale(picture.rgb(), {picture.width(), picture.height()}, size,
                     static_cast<uint8_t*>(canvas->pixels), static_cast<std::size_t>(canvas->pitch),
                     {16, 8, 0, 0}, changed);
  SDL_Rect from{drawn.x, drawn.y, drawn.width, drawn.height};
  SDL_Rect target{box.x + drawn.x, box.y + drawn.y, drawn.width, drawn.height};
  SDL_BlitSurface(canvas, &from, surface, &target);
  return {target.x, target.y, target.w, target.h};
}

WindowHost::WindowHost(WindowOptions options) : impl_(std::make_unique<Impl>(options)) {}

WindowHost::~WindowHost() {
  const bool sdl_started = impl_->sdl_started;
  impl_.reset();
  if (sdl_started && !x11DisplayLost()) SDL_Quit();
}

bool WindowHost::open(std::string& error) {
  return impl_->open(error);
}

void WindowHost::refresh(machine::Machine& machine) {
  if (impl_->closed) return;
  // The frame of emulated time T is shown when the wall clock reaches T.
  impl_->keepPace(machine);
  impl_->takeEvents(machine);
  if (impl_->picture.update(machine.vga()) || impl_->needs_draw) impl_->show();
  if (impl_->wallNs() >= impl_->next_probe_ns) {
    probeX11Window();
    impl_->next_probe_ns = impl_->wallNs() + kWindowProbePeriod_ns;
  }
  impl_->stopWhenAsked();
  impl_->audio.flush(impl_->wallNs());
}

void WindowHost::audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count,
                       uint32_t rate_hz, int channels) {
  if (impl_->closed) return;
  impl_->audio.play(bytes, count, rate_hz, channels, machine.now(), impl_->wallNs());
}

}  // namespace morvo::host
