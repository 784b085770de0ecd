#include "host/live/view_geometry.hpp"

#include <gtest/gtest.h>

namespace morvo::host {
namespace {

struct LetterboxCase {
  ViewSize drawable;
  ViewRect box;
};

TEST(Letterbox, IsTheLargestCentredFourToThreeRectangle) {
  const LetterboxCase cases[] = {
      {{960, 720}, {0, 0, 960, 720}},     {{1920, 1080}, {240, 0, 1440, 1080}},
      {{800, 800}, {0, 100, 800, 600}},   {{1001, 700}, {34, 0, 933, 700}},
      {{2880, 2160}, {0, 0, 2880, 2160}}, {{0, 0}, {0, 0, 0, 0}},
      {{-5, 100}, {0, 50, 0, 0}},
  };
  for (const LetterboxCase& c : cases) {
    EXPECT_EQ(letterbox(c.drawable), c.box) << c.drawable.width << "x" << c.drawable.height;
  }
}

struct PrescaleCase {
  ViewSize picture;
  ViewSize box;
  ViewSize prescaled;
};

TEST(SharpPrescale, IsTheSmallestWholeMultipleCoveringTheBox) {
  const PrescaleCase cases[] = {
      // Whole multiples: the last step is 1:1 and nothing is smoothed.
      {{320, 200}, {1600, 1200}, {1600, 1200}},
      {{640, 480}, {640, 480}, {640, 480}},
      {{640, 480}, {1280, 960}, {1280, 960}},
      {{320, 200}, {960, 720}, {960, 800}},
      {{640, 400}, {960, 720}, {1280, 800}},
      {{640, 480}, {1440, 1080}, {1920, 1440}},
      // A box smaller than the picture: the picture as it is.
      {{640, 480}, {320, 240}, {640, 480}},
      {{320, 200}, {0, 0}, {320, 200}},
  };
  for (const PrescaleCase& c : cases) {
    EXPECT_EQ(sharpPrescale(c.picture, c.box), c.prescaled)
        << c.picture.width << "x" << c.picture.height << " in " << c.box.width << "x"
        << c.box.height;
  }
}

TEST(SharpPrescale, AnEmptyPictureStaysEmpty) {
  EXPECT_EQ(sharpPrescale({0, 0}, {960, 720}), (ViewSize{0, 0}));
}

}  // namespace
}  // namespace morvo::host
