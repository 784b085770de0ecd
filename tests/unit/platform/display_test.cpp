#include "platform/display.hpp"

#include <gtest/gtest.h>

#include <array>

#include "machine/bios_font.hpp"
#include "platform/ports.hpp"
#include "support/harness.hpp"

namespace morvo::platform {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.build(); }
  machine::Vga& vga() { return pc.pc().vga(); }
  // The colour of the cell's pixels: glyph pixels in `ink`, the rest 0.
  bool cellShows(int row, int col, uint8_t code, uint8_t ink) {
    const int h = vga().geometry().cell_height;
    for (int y = 0; y < h; ++y) {
      const auto line = static_cast<std::size_t>(y);
      const uint8_t bits = h == 8 ? machine::glyph8x8(code)[line] : machine::glyph8x16(code)[line];
      for (int x = 0; x < 8; ++x) {
        const uint8_t want = bits & (0x80 >> x) ? ink : 0;
        if (vga().pixel((col - 1) * 8 + x, (row - 1) * h + y) != want) return false;
      }
    }
    return true;
  }
  void writeDacEntry() {
    writePort(0x3C8, 1);
    for (uint8_t v = 1; v <= 3; ++v) writePort(0x3C9, v);
  }
  test::TestPc pc;
};

TEST_F(DisplayTest, SettingTheCurrentModeAgainKeepsEverything) {
  setMode(kMode13h);
  vga().setPixel(10, 10, 99);
  writeDacEntry();
  setTextColour(42);
  placeCursor(7, 9);
  const uint64_t modes_before = pc.trace.only("mode").size();
  setMode(kMode13h);
  EXPECT_EQ(vga().pixel(10, 10), 99);
  EXPECT_EQ(vga().dac()[1], (machine::Rgb6{1, 2, 3}));
  EXPECT_EQ(vga().text_colour, 42);
  EXPECT_EQ(vga().cursor_row, 7);
  EXPECT_EQ(vga().cursor_column, 9);
  EXPECT_EQ(pc.trace.only("mode").size(), modes_before);
}

TEST_F(DisplayTest, ModeChangeResetsScreenPaletteColourAndCursor) {
  setMode(kMode13h);
  vga().setPixel(1, 1, 5);
  setTextColour(3);
  placeCursor(4, 4);
  setMode(kMode12h);
  EXPECT_EQ(vga().pixel(1, 1), 0);
  EXPECT_EQ(vga().text_colour, 15);
  EXPECT_EQ(vga().cursor_row, 1);
  EXPECT_EQ(vga().cursor_column, 1);
  EXPECT_THROW(setMode(0x03), RunTimeError);
}

TEST_F(DisplayTest, ClearScreenBlanksAllPixelsAndHomesTheCursor) {
  setMode(kMode13h);
  fillBox(0, 0, 319, 199, 200);
  setTextColour(4);
  placeCursor(10, 10);
  clearScreen();
  for (int offset = 0; offset < 64000; ++offset) {
    ASSERT_EQ(vga().windowByte(static_cast<uint16_t>(offset)), 0) << offset;
  }
  EXPECT_EQ(vga().cursor_row, 1);
  EXPECT_EQ(vga().cursor_column, 1);
  EXPECT_EQ(vga().text_colour, 4);
}

TEST_F(DisplayTest, PrintFillsWholeCellsAndFollowsTheCursor) {
  setMode(kMode13h);
  fillBox(0, 0, 319, 199, 77);
  setTextColour(14);
  placeCursor(3, 5);
  printText("Ab", false);
  EXPECT_TRUE(cellShows(3, 5, 'A', 14));
  EXPECT_TRUE(cellShows(3, 6, 'b', 14));
  EXPECT_EQ(vga().cursor_row, 3);
  EXPECT_EQ(vga().cursor_column, 7);
  EXPECT_EQ(vga().pixel(8 * 6, 16), 77);  // the next cell is untouched
  printText("", true);
  EXPECT_EQ(vga().cursor_row, 4);
  EXPECT_EQ(vga().cursor_column, 1);
}

TEST_F(DisplayTest, CharacterBeyondTheLastColumnWrapsFirst) {
  setMode(kMode13h);
  placeCursor(2, 40);
  printText("xy", false);
  EXPECT_TRUE(cellShows(2, 40, 'x', 15));
  EXPECT_TRUE(cellShows(3, 1, 'y', 15));
}

TEST_F(DisplayTest, LineEndOnTheTextAreasBottomRowScrollsItButNotTheLastRow) {
  struct Case {
    int16_t mode;
    int16_t area_rows;
    int16_t screen_rows;
  };
  for (const Case c : {Case{kMode13h, 24, 25}, Case{kMode12h, 29, 30}}) {
    setMode(c.mode);
    clearScreen();
    placeCursor(2, 1);
    printText("T", false);
    placeCursor(c.screen_rows, 1);
    printText("L", false);
    placeCursor(c.area_rows, 1);
    printText("B", true);
    // Row 2 moved to row 1, the bottom row of the area is blank, the last
    // screen row stays.
    EXPECT_TRUE(cellShows(1, 1, 'T', 15)) << c.mode;
    EXPECT_TRUE(cellShows(c.area_rows - 1, 1, 'B', 15)) << c.mode;
    EXPECT_TRUE(cellShows(c.area_rows, 1, ' ', 15)) << c.mode;
    EXPECT_TRUE(cellShows(c.screen_rows, 1, 'L', 15)) << c.mode;
    EXPECT_EQ(vga().cursor_row, c.area_rows);
    EXPECT_EQ(vga().cursor_column, 1);
    // A line end on the last row scrolls the area too and leaves the cursor
    // on the area's bottom row.
    placeCursor(c.screen_rows, 2);
    printText("", true);
    EXPECT_TRUE(cellShows(c.area_rows - 2, 1, 'B', 15)) << c.mode;
    EXPECT_EQ(vga().cursor_row, c.area_rows);
    setMode(c.mode == kMode13h ? kMode12h : kMode13h);
  }
}

TEST_F(DisplayTest, ColourAndCursorRangesDependOnTheMode) {
  struct Case {
    int16_t mode;
    int16_t colour;
    bool ok;
  };
  for (const Case c :
       {Case{kMode13h, 255, true}, Case{kMode13h, 256, false}, Case{kMode13h, -1, false},
        Case{kMode12h, 15, true}, Case{kMode12h, 16, false}}) {
    setMode(c.mode);
    if (c.ok) {
      EXPECT_NO_THROW(setTextColour(c.colour));
    } else {
      EXPECT_THROW(setTextColour(c.colour), RunTimeError) << c.colour;
    }
  }
  setMode(kMode13h);
  EXPECT_NO_THROW(placeCursor(25, 40));
  EXPECT_THROW(placeCursor(26, 1), RunTimeError);
  EXPECT_THROW(placeCursor(1, 41), RunTimeError);
  EXPECT_THROW(placeCursor(0, 1), RunTimeError);
  setMode(kMode12h);
  EXPECT_NO_THROW(placeCursor(30, 80));
  EXPECT_THROW(placeCursor(31, 80), RunTimeError);
}

TEST_F(DisplayTest, FillBoxIncludesBothCornersAndLeavesOutWhatIsOffScreen) {
  setMode(kMode13h);
  fillBox(-5, 190, 3, 250, 0x1FF);
  EXPECT_EQ(vga().pixel(0, 190), 0xFF);
  EXPECT_EQ(vga().pixel(3, 199), 0xFF);
  EXPECT_EQ(vga().pixel(4, 199), 0);
  EXPECT_EQ(vga().pixel(0, 189), 0);
}

TEST_F(DisplayTest, SavedBlockLayout) {
  setMode(kMode13h);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) vga().setPixel(10 + x, 20 + y, static_cast<uint8_t>(x + 10 * y));
  }
  std::array<uint16_t, 8> buffer{};
  saveBlock(10, 20, 12, 21, buffer);
  EXPECT_EQ(buffer[0], 24);  // width x 8
  EXPECT_EQ(buffer[1], 2);
  // Rows top to bottom, bytes left to right, little-endian in the words.
  EXPECT_EQ(buffer[2], 0x0100);
  EXPECT_EQ(buffer[3], 0x0A02);
  EXPECT_EQ(buffer[4], 0x0C0B);
  std::array<uint16_t, 4> small{};
  EXPECT_THROW(saveBlock(10, 20, 12, 21, small), RunTimeError);  // 10 bytes needed
}

TEST_F(DisplayTest, BlockMovedOneRowDown) {
  setMode(kMode13h);
  for (int y = 0; y < 200; ++y)
    fillBox(0, static_cast<int16_t>(y), 319, static_cast<int16_t>(y), static_cast<int16_t>(y));
  std::array<uint16_t, 3001> buffer{};
  saveBlock(100, 50, 148, 98, buffer);
  putBlock(100, 51, buffer);
  EXPECT_EQ(vga().pixel(100, 50), 50);  // row y keeps its pixels
  EXPECT_EQ(vga().pixel(148, 51), 50);
  EXPECT_EQ(vga().pixel(120, 99), 98);  // the old row y + 49 is overwritten
  EXPECT_EQ(vga().pixel(149, 99), 99);  // outside the block
}

TEST_F(DisplayTest, PutBlockMustFitOnTheScreen) {
  setMode(kMode13h);
  std::array<uint16_t, 3001> buffer{};
  saveBlock(0, 0, 48, 48, buffer);
  EXPECT_NO_THROW(putBlock(0, 151, buffer));  // bottom row 199
  EXPECT_THROW(putBlock(0, 152, buffer), RunTimeError);
  EXPECT_NO_THROW(putBlock(271, 0, buffer));
  EXPECT_THROW(putBlock(272, 0, buffer), RunTimeError);
  EXPECT_THROW(putBlock(-1, 0, buffer), RunTimeError);
  std::array<uint16_t, 3> truncated = {buffer[0], buffer[1], 0};
  EXPECT_THROW(putBlock(0, 0, truncated), RunTimeError);
}

TEST_F(DisplayTest, FrameBytesFromOffset64000AreKeptButNotShown) {
  setMode(kMode13h);
  putFrameByte(65535, 9);
  putFrameByte(64000, 8);
  EXPECT_EQ(vga().windowByte(65535), 9);
  EXPECT_EQ(vga().windowByte(64000), 8);
  EXPECT_EQ(vga().pixel(0, 0), 0);
}

}  // namespace
}  // namespace morvo::platform
