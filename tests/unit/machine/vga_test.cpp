#include "machine/vga.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

class VgaTest : public ::testing::Test {
 protected:
  Memory memory;
  Vga vga{memory};
};

TEST_F(VgaTest, DacWriteIndexAdvancesAfterEveryThirdByte) {
  vga.setMode(VideoMode::graphics13);
  vga.writePort(Vga::kDacWriteIndex, 254);
  for (uint8_t v = 1; v <= 9; ++v) vga.writePort(Vga::kDacData, v);
  EXPECT_EQ(vga.dac()[254], (Rgb6{1, 2, 3}));
  EXPECT_EQ(vga.dac()[255], (Rgb6{4, 5, 6}));
  EXPECT_EQ(vga.dac()[0], (Rgb6{7, 8, 9}));  // the index wraps
}

TEST_F(VgaTest, ReadIndexChangesNoColourAndReadsBack) {
  vga.setMode(VideoMode::graphics13);
  const Palette before = vga.dac();
  vga.writePort(Vga::kDacReadIndex, 9);
  EXPECT_EQ(vga.dac(), before);
  EXPECT_EQ(vga.readPort(Vga::kDacData), 21);
  EXPECT_EQ(vga.readPort(Vga::kDacData), 21);
  EXPECT_EQ(vga.readPort(Vga::kDacData), 63);
}

TEST_F(VgaTest, PartialEntryIsNotCommitted) {
  vga.setMode(VideoMode::graphics13);
  vga.writePort(Vga::kDacWriteIndex, 0);
  vga.writePort(Vga::kDacData, 63);
  vga.writePort(Vga::kDacData, 63);
  EXPECT_EQ(vga.dac()[0], (Rgb6{0, 0, 0}));
}

TEST_F(VgaTest, RenderWidensSixBitComponents) {
  vga.setMode(VideoMode::graphics13);
  vga.writeWindow(0, 15);      // (63,63,63)
  vga.writeWindow(1, 8);       // (21,21,21)
  vga.writeWindow(64000, 15);  // past the visible screen
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  vga.render(rgb, w, h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[3], (21 << 2) | (21 >> 4));
  EXPECT_EQ(rgb[6], 0);
}

TEST_F(VgaTest, ModeGeometries) {
  struct Case {
    VideoMode mode;
    int width, height, columns, rows, cell, refresh;
  };
  for (const Case& c : {Case{VideoMode::graphics13, 320, 200, 40, 25, 8, 70},
                        Case{VideoMode::graphics12, 640, 480, 80, 30, 16, 60},
                        Case{VideoMode::text03, 640, 400, 80, 25, 16, 70}}) {
    vga.setMode(c.mode);
    const ModeGeometry& g = vga.geometry();
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.cell_height, c.cell);
    EXPECT_EQ(g.refresh_hz, c.refresh);
  }
}

TEST_F(VgaTest, ModeSetClearsAndLoadsThePalette) {
  vga.setMode(VideoMode::graphics13);
  vga.setPixel(5, 5, 77);
  vga.setMode(VideoMode::graphics12);
  EXPECT_EQ(vga.pixel(5, 5), 0);
  EXPECT_EQ(vga.dac()[32], (Rgb6{0, 0, 0}));
  vga.setPixel(639, 479, 0xFF);
  EXPECT_EQ(vga.pixel(639, 479), 15);  // 16 colours
  vga.setMode(VideoMode::graphics13);
  EXPECT_EQ(vga.dac()[32], (Rgb6{0, 0, 0x3F}));
}

// A clear skips what it knows to be blank: after any one way of drawing, a
// mode set must still leave every pixel of either graphics mode 0.
TEST_F(VgaTest, ModeSetClearsWhateverDrewLast) {
  struct Case {
    const char* how;
    void (*draw)(Vga&);
  };
  const Case cases[] = {
      {"pixel", [](Vga& v) { v.setPixel(300, 100, 5); }},
      {"fill", [](Vga& v) { v.fillRect(0, 0, 20, 20, 6); }},
      {"glyph", [](Vga& v) { v.drawGlyph(1, 1, 'M', 7); }},
  };
  for (const Case& c : cases) {
    for (VideoMode mode : {VideoMode::graphics12, VideoMode::graphics13}) {
      vga.setMode(mode);
      c.draw(vga);
      vga.setMode(mode);
      int lit = 0;
      for (int y = 0; y < vga.geometry().height; ++y) {
        for (int x = 0; x < vga.geometry().width; ++x) lit += vga.pixel(x, y) != 0;
      }
      EXPECT_EQ(lit, 0) << c.how << " in mode " << static_cast<int>(mode);
    }
  }
}

// The view marks an entry when its third component lands, and a mode set
// marks every entry it loads; a refresh starts the marks afresh.
TEST_F(VgaTest, StateMarksTheDacEntriesWrittenSinceTheRefresh) {
  vga.setMode(VideoMode::graphics13);
  EXPECT_TRUE(vga.state().written.all()) << "the mode set loads every entry";
  vga.refreshed();
  EXPECT_TRUE(vga.state().written.none());

  vga.writePort(Vga::kDacWriteIndex, 255);
  for (uint8_t v = 1; v <= 8; ++v) vga.writePort(Vga::kDacData, v);
  vga.cursor_row = 7;
  vga.cursor_column = 12;
  vga.text_colour = 9;
  const Vga::State state = vga.state();
  EXPECT_EQ(state.mode, VideoMode::graphics13);
  EXPECT_EQ(state.cursor_row, 7);
  EXPECT_EQ(state.cursor_column, 12);
  EXPECT_EQ(state.text_colour, 9);
  EXPECT_EQ(state.dac[255], (Rgb6{1, 2, 3}));
  EXPECT_EQ(state.dac[0], (Rgb6{4, 5, 6}));
  EXPECT_EQ(state.written.count(), 2u) << "entry 1 has two of its three components";
  EXPECT_TRUE(state.written[255] && state.written[0]);
  EXPECT_EQ(state.dac, vga.dac());
}

}  // namespace
}  // namespace morvo::machine
