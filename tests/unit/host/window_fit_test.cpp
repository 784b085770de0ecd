#include "host/live/window_fit.hpp"

#include <gtest/gtest.h>

namespace morvo::host {
namespace {

struct FitCase {
  ViewSize usable;
  WindowFrame frame;
  int requested_scale;
  ViewSize size;
  int scale;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) {
  return out << c.usable.width << "x" << c.usable.height << " frame " << c.frame.top << "/"
             << c.frame.left << "/" << c.frame.bottom << "/" << c.frame.right << " --scale "
             << c.requested_scale;
}

constexpr WindowFrame kTitleBar{30, 1, 1, 1};

TEST(WindowFit, IsTheLargestWholeMultipleOf640x480ThatFitsWithItsFrame) {
  const FitCase cases[] = {
      {{1920, 1080}, {}, 0, {1280, 960}, 2},
      {{1920, 1050}, kTitleBar, 0, {1280, 960}, 2},
      {{1366, 768}, kTitleBar, 0, {640, 480}, 1},
      {{1024, 600}, kTitleBar, 0, {640, 480}, 1},
      {{1920, 1440}, {}, 0, {1920, 1440}, 3},
      // The frame alone keeps a multiple from fitting.
      {{1920, 1440}, kTitleBar, 0, {1280, 960}, 2},
      {{1280, 960}, kTitleBar, 0, {640, 480}, 1},
      {{3840, 2160}, kTitleBar, 0, {2560, 1920}, 4},
      {{7680, 4320}, {}, 0, {5120, 3840}, 8},
      {{15360, 8640}, {}, 0, {5120, 3840}, 8},
  };
  for (const FitCase& c : cases) {
    const WindowFit fit = fitWindow(c.usable, c.frame, c.requested_scale);
    EXPECT_EQ(fit.size, c.size) << c;
    EXPECT_EQ(fit.scale, c.scale) << c;
  }
}

TEST(WindowFit, BelowOneMultipleIsTheLargestFourToThreeSizeThatFits) {
  const FitCase cases[] = {
      {{800, 480}, kTitleBar, 0, {598, 449}, 0},
      {{639, 480}, {}, 0, {639, 479}, 0},
      {{1024, 400}, {}, 0, {533, 400}, 0},
      {{800, 480}, kTitleBar, 2, {598, 449}, 0},
      // Never smaller than the window's least size.
      {{200, 100}, {}, 0, {320, 240}, 0},
      {{0, 0}, kTitleBar, 0, {320, 240}, 0},
  };
  for (const FitCase& c : cases) {
    const WindowFit fit = fitWindow(c.usable, c.frame, c.requested_scale);
    EXPECT_EQ(fit.size, c.size) << c;
    EXPECT_EQ(fit.scale, c.scale) << c;
  }
}

TEST(WindowFit, ARequestedScaleStandsWhereItFitsAndIsReducedWhereNot) {
  const FitCase cases[] = {
      {{1920, 1080}, kTitleBar, 1, {640, 480}, 1},  {{1920, 1080}, kTitleBar, 2, {1280, 960}, 2},
      {{1920, 1080}, kTitleBar, 3, {1280, 960}, 2}, {{1366, 768}, kTitleBar, 8, {640, 480}, 1},
      {{7680, 4320}, {}, 5, {3200, 2400}, 5},
  };
  for (const FitCase& c : cases) {
    const WindowFit fit = fitWindow(c.usable, c.frame, c.requested_scale);
    EXPECT_EQ(fit.size, c.size) << c;
    EXPECT_EQ(fit.scale, c.scale) << c;
  }
}

struct PlaceCase {
  ViewRect usable;
  WindowFrame frame;
  ViewSize size;
  ViewRect placed;
};

TEST(WindowPlace, CentresTheFramedWindowInTheUsableArea) {
  const PlaceCase cases[] = {
      {{0, 0, 1920, 1080}, {}, {1280, 960}, {320, 60, 1280, 960}},
      // A panel on top, a title bar: the frame's top edge is inside.
      {{0, 32, 1366, 736}, kTitleBar, {640, 480}, {363, 32 + 30 + 112, 640, 480}},
      {{1920, 0, 1024, 600}, kTitleBar, {640, 480}, {1920 + 1 + 191, 30 + 44, 640, 480}},
      // Too big to centre: the frame's top left corner at the area's.
      {{0, 24, 320, 200}, kTitleBar, {320, 240}, {1, 24 + 30, 320, 240}},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(placeWindow(c.usable, c.frame, c.size), c.placed)
        << c.usable.x << "," << c.usable.y << " " << c.usable.width << "x" << c.usable.height;
  }
}

}  // namespace
}  // namespace morvo::host
