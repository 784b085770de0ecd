#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/default_palette.hpp"
#include "machine/memory.hpp"
#include "machine/port_bus.hpp"

namespace morvo::machine {

enum class VideoMode : uint8_t { text03 = 0x03, graphics12 = 0x12, graphics13 = 0x13 };

struct ModeGeometry {
  int width = 0;
  int height = 0;
  int columns = 0;
  int rows = 0;
  int cell_height = 0;
  int colours = 0;
  int text_area_rows = 0;  // rows that scroll; the last screen row lies outside
  int refresh_hz = 0;
};

const ModeGeometry& geometryOf(VideoMode mode);

// The VGA: its three modes, the mode-13h frame buffer window at A0000h, the
// 16-colour planes of mode 12h, the text buffer at B8000h, the DAC and its
// ports, and the BIOS's text state (cursor and colour).
class Vga : public PortDevice {
 public:
  static constexpr uint32_t kWindowBase = 0xA0000;
  static constexpr uint32_t kTextBase = 0xB8000;
  static constexpr uint16_t kDacReadIndex = 0x3C7;
  static constexpr uint16_t kDacWriteIndex = 0x3C8;
  static constexpr uint16_t kDacData = 0x3C9;

  explicit Vga(Memory& memory);

  // The state of power-on: text mode, its palette, a blank screen, the
  // cursor home. Memory must have been cleared first.
  void reset();

  // The video BIOS's mode set: clears the screen, loads the mode's default
  // palette, homes the cursor and sets colour 15.
  void setMode(VideoMode mode);
  VideoMode mode() const { return mode_; }
  const ModeGeometry& geometry() const { return geometryOf(mode_); }

  // Pixels of the graphics modes; coordinates outside the screen are ignored.
  uint8_t pixel(int x, int y) const;
  void setPixel(int x, int y, uint8_t colour);
  // `count` pixels of one row from (x, y), all of them on the screen, as
  // `pixel` and `setPixel` would move them one by one.
  void readRow(int x, int y, int count, uint8_t* pixels) const;
  void writeRow(int x, int y, int count, const uint8_t* pixels);
  // The 64 KB mode-13h window; offsets from 64000 on exist but are not shown.
  uint8_t windowByte(uint16_t offset) const { return memory_.read8(kWindowBase + offset); }
  void writeWindow(uint16_t offset, uint8_t value) {
    memory_.write8(kWindowBase + offset, value);
    changed();
  }

  // Every pixel (or text cell) becomes 0.
  void clear();
  void fillRect(int x1, int y1, int x2, int y2, uint8_t colour);
  // Draws `code` into the text cell (0-based row, column): glyph pixels in
  // `colour`, the rest of the cell in colour 0.
  void drawGlyph(int row, int column, uint8_t code, uint8_t colour);
  // Moves text rows first+1..last up by one text row and blanks row `last`.
  void scrollUp(int first_row, int last_row);

  // The BIOS's text state, 1-based.
  int cursor_row = 1;
  int cursor_column = 1;
  int text_colour = 15;

  const Palette& dac() const { return dac_; }

  // What the VGA shows and where its text goes, for a view of the machine.
  struct State {
    VideoMode mode = VideoMode::text03;
    int cursor_row = 1;
    int cursor_column = 1;
    int text_colour = 15;
    Palette dac{};
    // The DAC entries written since the last display refresh: by the data
    // port, or all of them by a mode set.
    std::bitset<256> written;
  };
  State state() const;
  // A display refresh has shown the DAC as it stands: the written entries
  // are counted afresh from here.
  void refreshed() { dac_written_.reset(); }
  // Changes whenever anything that is shown may have changed.
  uint64_t generation() const { return generation_; }

  // The screen as the DAC index of each pixel, row after row. Text mode is
  // shown as 640x400.
  void renderIndices(std::vector<uint8_t>& indices, int& width, int& height) const;
  // In a graphics mode, where the indices that renderIndices copies are
  // kept, the geometry's width times its height of them; none in text mode.
  const uint8_t* graphicsIndices() const {
    return mode_ == VideoMode::text03 ? nullptr : rowStart(0);
  }
  // The colour of each DAC entry as RGB, 8 bits a component, each 6-bit
  // value v widened as (v << 2) | (v >> 4).
  std::array<uint8_t, 768> colours() const;
  // The screen as RGB: each pixel's index in the colours.
  void render(std::vector<uint8_t>& rgb, int& width, int& height) const;

  uint8_t readPort(uint16_t port) override;
  void writePort(uint16_t port, uint8_t value) override;

 private:
  void changed() { ++generation_; }
  // The first pixel of row y in a graphics mode.
  uint8_t* rowStart(int y);
  const uint8_t* rowStart(int y) const;

  Memory& memory_;
  VideoMode mode_ = VideoMode::text03;
  std::vector<uint8_t> planes_;  // mode 12h, one colour index per pixel
  bool planes_dirty_ = false;    // a pixel of the planes may be other than 0
  Palette dac_{};
  std::size_t dac_write_index_ = 0;
  int dac_write_component_ = 0;
  std::size_t dac_read_index_ = 0;
  int dac_read_component_ = 0;
  Rgb6 dac_latch_{};
  std::bitset<256> dac_written_;
  uint64_t generation_ = 0;
};

}  // namespace morvo::machine
