#include "host/sdl/window_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "host/cli/stop_signals.hpp"
#include "host/live/live_loop.hpp"
#include "host/live/view_geometry.hpp"
#include "host/live/window_fit.hpp"
#include "host/outputs/screen_picture.hpp"
#include "host/sdl/audio_output.hpp"
#include "host/sdl/fitted_window.hpp"
#include "host/sdl/key_mapping.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/screenshot_directory.hpp"
#include "host/sdl/sdl_library.hpp"
#include "host/sdl/sharp_scaler.hpp"
#include "host/sdl/window_icon.hpp"
#include "host/sdl/x11_watch.hpp"
#include "host/session/session.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

namespace {

// A wait for events is cut into slices, after which signals and the display
// are looked at; the window's own events end it at once.
constexpr machine::Nanoseconds kSleepSlice_ns = 100'000'000;
// What changed since the last frame is redrawn in bands of this many rows,
// each only from its first to its last changed pixel: the melt's blocks, far
// apart, then cost little more than their own pixels.
constexpr int kBandRows = 8;
// How often the window is looked for while nothing is drawn on it.
constexpr machine::Nanoseconds kWindowProbePeriod_ns = 1'000'000'000;
// How far Alt+Left and Alt+Right seek.
constexpr machine::Nanoseconds kSeekStep_ns = 5'000'000'000;
constexpr const char* kTitle = "morvo";

bool isFullscreen(SDL_Window* window) {
  return (sdl().GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// SDL falls back on these when there is no display at all; a window there
// is seen by nobody, unless they were asked for by name.
bool drawsNowhere(const char* video_driver) {
  return std::strcmp(video_driver, "offscreen") == 0 || std::strcmp(video_driver, "dummy") == 0;
}

// The layout of the window's own pixels, where they are 32-bit with whole
// bytes; none otherwise.
std::optional<PixelLayout> wholeByteLayout(const SDL_PixelFormat& format) {
  const bool whole_bytes = format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
                           format.Rshift % 8 == 0 && format.Gshift % 8 == 0 &&
                           format.Bshift % 8 == 0;
  if (format.BytesPerPixel != 4 || !whole_bytes) return std::nullopt;
  return PixelLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

// The canvas's layout, that of SDL_PIXELFORMAT_RGB888.
constexpr PixelLayout kCanvasLayout{16, 8, 0, 0};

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

struct WindowHost::Impl : LiveLoop {
  WindowOptions options;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  bool sdl_started = false;
  SDL_Window* window = nullptr;
  SharpScaler scaler;
  // Where the window's own pixels are not 32-bit: the picture is scaled
  // here first, and SDL converts it.
  SDL_Surface* canvas = nullptr;

  // It knows where it changed since the window last drew it, so that only
  // that part is redrawn.
  ScreenPicture picture;
  ViewSize shown_size{};
  bool needs_draw = true;
  bool closed = false;
  machine::Nanoseconds next_probe_ns = kWindowProbePeriod_ns;

  AudioOutput audio;
  Session* session = nullptr;
  bool is_paused = false;

  explicit Impl(WindowOptions o) : options(o) {}
  ~Impl();

  machine::Nanoseconds wallNs() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                started)
        .count();
  }

  bool open(std::string& error);
  bool waitForEvent(machine::Nanoseconds wall_ns) override;
  void takeEvents() override;
  void afterRun() override { playSound(); }
  void present() override;
  bool paused() const override { return is_paused; }
  void waitWhilePaused() override;
  bool mayWaitLong() const override { return audio.idle(); }
  void playSound();
  // Asks the X server about the window once in a while.
  void probeWhenDue();
  // Stops the run when a signal came or the display went away.
  void stopWhenAsked();
  void quit(machine::HostQuit::Cause cause);
  void onKeyDown(const SDL_KeyboardEvent& event);
  void onHostAction(HostAction action);
  void setPaused(bool pause);
  void seekTo(machine::Nanoseconds target_ns);
  void showTitle();
  void toggleFullscreen();
  void saveScreenshot();
  // Redraws what changed since the last frame, or everything when needed.
  void show();
  void draw();
  // Draws the part of the picture in `changed` into the letterbox `box`;
  // the part of the window written, empty for none. `palette` is
  // paletteFor(surface).
  ViewRect drawPicture(SDL_Surface* surface, ViewRect box, ViewRect changed,
                       const PixelPalette& palette);
  // The picture's colours as the pixels drawPicture writes.
  PixelPalette paletteFor(const SDL_Surface* surface) const;
};

WindowHost::Impl::~Impl() {
  if (canvas) sdl().FreeSurface(canvas);
  // On a lost display SDL would wait for ever for the server to confirm the
  // window's end; the window is gone with the connection anyway.
  if (window && !x11DisplayLost()) sdl().DestroyWindow(window);
}

bool WindowHost::Impl::open(std::string& error) {
  // A variable set empty names nothing, as SDL itself reads it.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
  };
  // Without a display server SDL would only probe its drivers, and some of
  // them complain on the terminal while they do. A driver named in
  // SDL_VIDEODRIVER (a console one, say) is still tried.
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (!loadSdl(error)) return false;
  sdl_started = true;
  // SDL would turn SIGINT and SIGTERM into a quit event, which reads as a
  // person closing the window; the launcher's own handlers stop the run as
  // a signal instead.
  sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // With only an X display named, an X server that does not answer would
  // send SDL on to its Wayland driver, whose library complains on the
  // terminal about a session it was never told of. The hint overrides an
  // SDL_VIDEODRIVER set empty.
  if (named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  }
  if (sdl().Init(SDL_INIT_VIDEO) != 0) {
    error = sdl().GetError();
    return false;
  }
  const char* driver = sdl().GetCurrentVideoDriver();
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
  if (std::strcmp(driver, "x11") == 0) {
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowFit fit;
  window = openFittedWindow(kTitle, flags, options.scale, fit);
  if (!window) {
    error = sdl().GetError();
    return false;
  }
  setWindowIcon(window);
  watchX11Display(window);
  if (options.scale > fit.scale) {
    std::fprintf(stderr, "morvo: --scale %d does not fit the screen; the window is %dx%d\n",
                 options.scale, fit.size.width, fit.size.height);
  }
  sdl().SetWindowMinimumSize(window, kSmallestWindow.width, kSmallestWindow.height);
  if (options.fullscreen) sdl().ShowCursor(SDL_DISABLE);
  sdl().StartTextInput();
  if (!sdl().GetWindowSurface(window)) {
    error = sdl().GetError();
    return false;
  }
  draw();
  return true;
}

void WindowHost::Impl::present() {
  if (picture.update(session->vga()) || needs_draw) show();
  probeWhenDue();
  stopWhenAsked();
  audio.flush(wallNs());
}

void WindowHost::Impl::probeWhenDue() {
  if (wallNs() < next_probe_ns) return;
  probeX11Window();
  next_probe_ns = wallNs() + kWindowProbePeriod_ns;
}

void WindowHost::Impl::playSound() {
  for (const SoundBatch& batch : session->takeSound()) {
    audio.play(batch.bytes.data(), batch.bytes.size(), batch.rate_hz, batch.channels, batch.at_ns,
               wallNs());
  }
}

bool WindowHost::Impl::waitForEvent(machine::Nanoseconds wall_ns) {
  const machine::Nanoseconds left_ns = std::min(wall_ns - wallNs(), kSleepSlice_ns);
  if (left_ns <= 0) return false;
  // Rounded up, so that the wait does not end just short of its time.
  const bool event =
      sdl().WaitEventTimeout(nullptr, static_cast<int>((left_ns + 999'999) / 1'000'000)) == 1;
  probeWhenDue();
  stopWhenAsked();
  return event;
}

void WindowHost::Impl::waitWhilePaused() {
  // Nothing moves: the window only waits for the next event, or a slice,
  // after which signals and the display are looked at.
  sdl().WaitEventTimeout(nullptr, static_cast<int>(kSleepSlice_ns / 1'000'000));
}

void WindowHost::Impl::stopWhenAsked() {
  if (caughtStopSignal() != 0) quit(machine::HostQuit::Cause::signal);
  if (x11DisplayLost()) quit(machine::HostQuit::Cause::displayLost);
}

void WindowHost::Impl::takeEvents() {
  stopWhenAsked();
  SDL_Event event;
  while (!session->ended() && sdl().PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quit(machine::HostQuit::Cause::windowClosed);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          quit(machine::HostQuit::Cause::windowClosed);
        }
        if (windowNeedsDrawing(event.window.event)) needs_draw = true;
        break;
      case SDL_KEYDOWN:
        onKeyDown(event.key);
        break;
      case SDL_TEXTINPUT:
        for (const machine::Keystroke& key : keystrokesForText(event.text.text)) {
          session->type(key);
        }
        break;
      default:
        break;
    }
  }
  stopWhenAsked();
}

void WindowHost::Impl::quit(machine::HostQuit::Cause cause) {
  if (session->ended()) return;
  session->stop(cause);
}

void WindowHost::Impl::onKeyDown(const SDL_KeyboardEvent& event) {
  const HostAction action = hostActionFor(event.keysym.sym, event.keysym.mod);
  if (action != HostAction::none) {
    const bool repeats = action == HostAction::stepOrForward || action == HostAction::back;
    if (!event.repeat || repeats) onHostAction(action);
    return;
  }
  if (const auto key = keystrokeForKey(event.keysym.sym, event.keysym.mod)) {
    session->type(*key);
  }
}

void WindowHost::Impl::onHostAction(HostAction action) {
  switch (action) {
    case HostAction::toggleFullscreen:
      toggleFullscreen();
      return;
    case HostAction::screenshot:
      saveScreenshot();
      return;
    case HostAction::pause:
      setPaused(!is_paused);
      return;
    case HostAction::stepOrForward:
      if (is_paused) {
        session->step();
        playSound();
      } else {
        seekTo(session->now() + kSeekStep_ns);
      }
      return;
    case HostAction::back:
      seekTo(std::max<machine::Nanoseconds>(0, session->now() - kSeekStep_ns));
      return;
    case HostAction::restart:
      seekTo(0);
      return;
    case HostAction::mute:
      audio.setMuted(!audio.muted());
      showTitle();
      return;
    case HostAction::quit:
      quit(machine::HostQuit::Cause::quitKey);
      return;
    case HostAction::none:
      return;
  }
}

void WindowHost::Impl::setPaused(bool pause) {
  is_paused = pause;
  session->setPaused(pause);
  audio.setPaused(pause);
  // The wall clock is taken afresh on resuming: the time spent paused is
  // not made up.
  if (!pause) resync();
  showTitle();
}

void WindowHost::Impl::seekTo(machine::Nanoseconds target_ns) {
  const bool back = target_ns < session->now() || session->ended();
  std::string refusal;
  if (!session->seek(target_ns, refusal)) {
    std::fprintf(stderr, "morvo: cannot seek back: %s\n", refusal.c_str());
    return;
  }
  if (back) audio.forget();
  playSound();
  resync();
  needs_draw = true;
}

void WindowHost::Impl::showTitle() {
  std::string title = kTitle;
  if (is_paused && audio.muted()) {
    title += " (paused, muted)";
  } else if (is_paused) {
    title += " (paused)";
  } else if (audio.muted()) {
    title += " (muted)";
  }
  sdl().SetWindowTitle(window, title.c_str());
}

void WindowHost::Impl::toggleFullscreen() {
  const bool to_fullscreen = !isFullscreen(window);
  if (sdl().SetWindowFullscreen(window, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return;
  }
  sdl().ShowCursor(to_fullscreen ? SDL_DISABLE : SDL_ENABLE);
  needs_draw = true;
}

void WindowHost::Impl::saveScreenshot() {
  picture.update(session->vga());
  const std::filesystem::path directory = screenshotDirectory();
  std::string error;
  if (const auto path = host::saveScreenshot(directory, picture.rgb(),
                                             {picture.width(), picture.height()}, error)) {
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
  const std::vector<ViewRect> changes = picture.takeChanges(kBandRows);
  if (changes.empty()) return;
  SDL_Surface* surface = sdl().GetWindowSurface(window);
  if (!surface) return;
  const ViewRect box = letterbox({surface->w, surface->h});
  const PixelPalette palette = paletteFor(surface);
  std::vector<SDL_Rect> areas;
  for (const ViewRect& changed : changes) {
    const ViewRect drawn = drawPicture(surface, box, changed, palette);
    if (drawn.width > 0) areas.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
  }
  if (!areas.empty()) {
    sdl().UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
  }
}

void WindowHost::Impl::draw() {
  needs_draw = false;
  picture.takeChanges(kBandRows);
  shown_size = {picture.width(), picture.height()};
  SDL_Surface* surface = sdl().GetWindowSurface(window);
  if (!surface) return;
  const ViewRect box = letterbox({surface->w, surface->h});
  const Uint32 black = sdl().MapRGB(surface->format, 0, 0, 0);
  const SDL_Rect borders[] = {
      {0, 0, surface->w, box.y},
      {0, box.y + box.height, surface->w, surface->h - box.y - box.height},
      {0, box.y, box.x, box.height},
      {box.x + box.width, box.y, surface->w - box.x - box.width, box.height},
  };
  if (box.width > 0 && box.height > 0 && picture.width() > 0) {
    sdl().FillRects(surface, borders, 4, black);
    drawPicture(surface, box, {0, 0, picture.width(), picture.height()}, paletteFor(surface));
  } else {
    sdl().FillRect(surface, nullptr, black);
  }
  sdl().UpdateWindowSurface(window);
}

PixelPalette WindowHost::Impl::paletteFor(const SDL_Surface* surface) const {
  return pixelPalette(picture.colours(), wholeByteLayout(*surface->format).value_or(kCanvasLayout));
}

ViewRect WindowHost::Impl::drawPicture(SDL_Surface* surface, ViewRect box, ViewRect changed,
                                       const PixelPalette& palette) {
  const ViewSize from{picture.width(), picture.height()};
  const ViewSize size{box.width, box.height};
  if (wholeByteLayout(*surface->format)) {
    if (sdl().LockSurface(surface) != 0) return {};
    auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<std::size_t>(box.y) * static_cast<std::size_t>(surface->pitch) +
                   static_cast<std::size_t>(box.x) * 4;
    const ViewRect drawn = scaler.rescale(picture.indices(), palette, from, size, pixels,
                                          static_cast<std::size_t>(surface->pitch), changed);
    sdl().UnlockSurface(surface);
    return {box.x + drawn.x, box.y + drawn.y, drawn.width, drawn.height};
  }
  if (!canvas || canvas->w != box.width || canvas->h != box.height) {
    if (canvas) sdl().FreeSurface(canvas);
    canvas = sdl().CreateRGBSurfaceWithFormat(0, box.width, box.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!canvas) return {};
    // A new canvas holds nothing yet.
    changed = {0, 0, picture.width(), picture.height()};
  }
  const ViewRect drawn =
      scaler.rescale(picture.indices(), palette, from, size, static_cast<uint8_t*>(canvas->pixels),
                     static_cast<std::size_t>(canvas->pitch), changed);
  SDL_Rect from_rect{drawn.x, drawn.y, drawn.width, drawn.height};
  SDL_Rect target{box.x + drawn.x, box.y + drawn.y, drawn.width, drawn.height};
  sdl().UpperBlit(canvas, &from_rect, surface, &target);
  return {target.x, target.y, target.w, target.h};
}

WindowHost::WindowHost(WindowOptions options) : impl_(std::make_unique<Impl>(options)) {}

WindowHost::~WindowHost() {
  const bool sdl_started = impl_->sdl_started;
  impl_.reset();
  if (sdl_started && !x11DisplayLost()) sdl().Quit();
}

bool WindowHost::open(std::string& error) {
  return impl_->open(error);
}

void WindowHost::run(Session& session) {
  impl_->session = &session;
  impl_->run(session);
  impl_->session = nullptr;
}

void WindowHost::showEndMessage(const std::string& message) {
  if (!impl_->window || x11DisplayLost()) return;
  sdl().ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "morvo: the presentation ended", message.c_str(),
                             impl_->window);
}

}  // namespace morvo::host
