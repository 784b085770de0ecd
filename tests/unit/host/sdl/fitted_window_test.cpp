#include "host/sdl/fitted_window.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sdl/window_host.hpp"
#include "support/standard_error.hpp"
#include "support/unavailable.hpp"
#include "support/x_server.hpp"

namespace morvo::host {
namespace {

struct ScreenCase {
  ViewSize screen;
  int requested_scale;
  ViewSize window;
  int scale;
};

TEST(FittedWindow, OpensAtTheLargestSharpSizeInsideTheScreen) {
  const ScreenCase cases[] = {
      {{1920, 1080}, 0, {1280, 960}, 2},
      {{1024, 600}, 0, {640, 480}, 1},
      {{1920, 1080}, 3, {1280, 960}, 2},
      {{1024, 600}, 1, {640, 480}, 1},
  };
  for (const ScreenCase& c : cases) {
    const test::XServer server(c.screen.width, c.screen.height);
    if (!server.running()) MORVO_UNAVAILABLE(server.whyNot());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    WindowFit fit;
    SDL_Window* window = openFittedWindow("morvo", 0, c.requested_scale, fit);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ViewRect placed;
    SDL_GetWindowSize(window, &placed.width, &placed.height);
    SDL_GetWindowPosition(window, &placed.x, &placed.y);
    const std::string name = std::to_string(c.screen.width) + "x" +
                             std::to_string(c.screen.height) + " --scale " +
                             std::to_string(c.requested_scale);
    EXPECT_EQ(fit.size, c.window) << name;
    EXPECT_EQ(fit.scale, c.scale) << name;
    EXPECT_EQ(placed,
              (ViewRect{(c.screen.width - c.window.width) / 2,
                        (c.screen.height - c.window.height) / 2, c.window.width, c.window.height}))
        << name;
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
}

TEST(FittedWindow, TheWindowHostSaysWhenItReducesTheScale) {
  const test::XServer server(1920, 1080);
  if (!server.running()) MORVO_UNAVAILABLE(server.whyNot());
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const test::ScratchDirectory dir;
  ViewSize size;
  const std::string written = test::standardErrorOf(dir, [&] {
    WindowHost host(WindowOptions{.fullscreen = false, .scale = 3});
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    // The host's only window is the first that SDL made.
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &size.width, &size.height);
  });
  EXPECT_EQ(size, (ViewSize{1280, 960}));
  EXPECT_EQ(written, "morvo: --scale 3 does not fit the screen; the window is 1280x960\n");
}

}  // namespace
}  // namespace morvo::host
