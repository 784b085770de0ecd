// The picture converted row by row as its indices change is the picture
// converted whole, and what it says changed is what changed, found on the
// RGB pictures a pixel at a time.
#include "host/outputs/screen_picture.hpp"

#include <gtest/gtest.h>

#include "host/live/changed_area.hpp"
#include "machine/vga.hpp"

namespace morvo::host {
namespace {

constexpr int kBandRows = 8;

class ScreenPictureTest : public ::testing::Test {
 protected:
  ScreenPictureTest() {
    vga.setMode(machine::VideoMode::graphics13);
    // Every index a colour of its own, so that any index changed is a
    // colour changed.
    vga.writePort(machine::Vga::kDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
      vga.writePort(machine::Vga::kDacData, static_cast<uint8_t>(i & 63));
      vga.writePort(machine::Vga::kDacData, static_cast<uint8_t>(i >> 6));
      vga.writePort(machine::Vga::kDacData, 0);
    }
  }
  std::vector<uint8_t> rendered() const {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    vga.render(rgb, width, height);
    return rgb;
  }
  // Updates the picture: it must be the VGA's picture converted whole.
  void expectUpdatedToTheWholePicture(const char* step) {
    EXPECT_TRUE(picture.update(vga)) << step;
    EXPECT_TRUE(picture.rgb() == rendered()) << step;
    EXPECT_EQ(picture.width(), vga.geometry().width) << step;
    EXPECT_EQ(picture.height(), vga.geometry().height) << step;
  }
  std::vector<ViewRect> everything() const {
    return changedAreas(std::vector<uint8_t>(rendered().size(), 0),
                        std::vector<uint8_t>(rendered().size(), 1),
                        {vga.geometry().width, vga.geometry().height}, kBandRows);
  }

  machine::Memory memory;
  machine::Vga vga{memory};
  ScreenPicture picture;
};

TEST_F(ScreenPictureTest, ChangedRowsConvertedAreTheWholePictureConverted) {
  expectUpdatedToTheWholePicture("first look");
  EXPECT_EQ(picture.takeChanges(kBandRows), everything());

  const struct {
    const char* name;
    std::vector<std::pair<int, int>> pixels;
  } edits[] = {
      {"a pixel", {{0, 0}}},
      {"pixels apart", {{319, 0}, {5, 17}, {160, 100}, {319, 199}}},
      {"a run in a band", {{40, 9}, {41, 9}, {42, 10}, {200, 12}}},
  };
  uint8_t colour = 1;
  for (const auto& edit : edits) {
    const std::vector<uint8_t> before = rendered();
    for (const auto& [x, y] : edit.pixels) vga.setPixel(x, y, colour++);
    expectUpdatedToTheWholePicture(edit.name);
    EXPECT_EQ(picture.takeChanges(kBandRows),
              changedAreas(before, rendered(), {320, 200}, kBandRows))
        << edit.name;
  }

  // Changes of several updates add up until they are taken.
  const std::vector<uint8_t> before = rendered();
  vga.setPixel(3, 3, 200);
  expectUpdatedToTheWholePicture("first of two");
  vga.setPixel(300, 190, 201);
  vga.setPixel(3, 4, 202);
  expectUpdatedToTheWholePicture("second of two");
  EXPECT_EQ(picture.takeChanges(kBandRows),
            changedAreas(before, rendered(), {320, 200}, kBandRows));

  // A pixel given the index it has changes nothing.
  vga.setPixel(3, 3, 200);
  picture.update(vga);
  EXPECT_TRUE(picture.takeChanges(kBandRows).empty());
  EXPECT_FALSE(picture.update(vga)) << "nothing new";
}

TEST_F(ScreenPictureTest, NewColoursOrANewSizeChangeTheWholePicture) {
  expectUpdatedToTheWholePicture("first look");
  picture.takeChanges(kBandRows);
  vga.writePort(machine::Vga::kDacWriteIndex, 0);
  for (int c = 0; c < 3; ++c) vga.writePort(machine::Vga::kDacData, 33);
  expectUpdatedToTheWholePicture("a colour");
  EXPECT_EQ(picture.takeChanges(kBandRows), everything());

  vga.setMode(machine::VideoMode::graphics12);
  vga.setPixel(639, 479, 3);
  expectUpdatedToTheWholePicture("the credits' mode");
  EXPECT_EQ(picture.takeChanges(kBandRows), everything());

  vga.setMode(machine::VideoMode::text03);
  vga.drawGlyph(3, 7, 'A', 14);
  expectUpdatedToTheWholePicture("text mode");
  picture.takeChanges(kBandRows);
  const std::vector<uint8_t> before = rendered();
  vga.drawGlyph(24, 79, 'z', 9);
  expectUpdatedToTheWholePicture("a glyph");
  EXPECT_EQ(picture.takeChanges(kBandRows),
            changedAreas(before, rendered(), {640, 400}, kBandRows));
}

// A host that draws from the indices never asks for the RGB bytes: what
// changed over many updates, colours and sizes too, is all converted when
// it finally does.
TEST_F(ScreenPictureTest, UpdatesNotLookedAtAreConvertedAtTheNextLook) {
  expectUpdatedToTheWholePicture("first look");
  uint8_t colour = 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {319, 199}, {64, 5}, {63, 5}, {200, 100}}) {
    vga.setPixel(x, y, colour++);
    EXPECT_TRUE(picture.update(vga));
    EXPECT_EQ(picture.indices()[static_cast<std::size_t>(y * 320 + x)], colour - 1);
  }
  EXPECT_TRUE(picture.rgb() == rendered());

  vga.writePort(machine::Vga::kDacWriteIndex, 2);
  for (int c = 0; c < 3; ++c) vga.writePort(machine::Vga::kDacData, 44);
  picture.update(vga);
  vga.setPixel(100, 100, 2);
  picture.update(vga);
  vga.setMode(machine::VideoMode::graphics12);
  vga.setPixel(639, 479, 3);
  picture.update(vga);
  vga.setPixel(5, 5, 4);
  picture.update(vga);
  EXPECT_TRUE(picture.rgb() == rendered());
}

TEST_F(ScreenPictureTest, APictureHandedOverIsConvertedWholeAgain) {
  expectUpdatedToTheWholePicture("first look");
  const std::vector<uint8_t> taken = picture.take();
  EXPECT_TRUE(taken == rendered());
  vga.setPixel(10, 10, 77);
  expectUpdatedToTheWholePicture("after the hand-over");
}

}  // namespace
}  // namespace morvo::host
