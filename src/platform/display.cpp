#include "platform/display.hpp"

#include <bit>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

namespace {

using machine::VideoMode;

machine::Vga& vga() {
  return pc().vga();
}

bool isGraphics() {
  return vga().mode() != VideoMode::text03;
}

// A line end at the cursor: the next row, or on the text area's bottom row
// and on the screen's last row, the text area moves up by one row instead.
void advanceLine() {
  machine::Vga& v = vga();
  const machine::ModeGeometry& g = v.geometry();
  if (v.cursor_row >= g.text_area_rows) {
    v.scrollUp(0, g.text_area_rows - 1);
    pc().charge(pc().costs().scroll_ns);
    v.cursor_row = g.text_area_rows;
  } else {
    ++v.cursor_row;
  }
  v.cursor_column = 1;
}

// The rows' bytes of a saved block, after its two header words: the words
// hold them low byte first, as the PC's memory does, so they lie in the
// host's memory in row order.
static_assert(std::endian::native == std::endian::little);
uint8_t* blockBytes(std::span<uint16_t> buffer) {
  return reinterpret_cast<uint8_t*>(buffer.data()) + 4;
}
const uint8_t* blockBytes(std::span<const uint16_t> buffer) {
  return reinterpret_cast<const uint8_t*>(buffer.data()) + 4;
}

}  // namespace

void setMode(int16_t mode) {
  if (mode != kMode13h && mode != kMode12h) raiseError(errors::kIllegalFunctionCall);
  machine::Machine& m = pc();
  const auto wanted = static_cast<VideoMode>(mode);
  if (m.vga().mode() == wanted) return;
  m.notifyBeforeModeChange();
  m.vga().setMode(wanted);
  m.trace(machine::TraceEvent::Mode{.mode = static_cast<uint8_t>(mode)});
  m.charge(m.costs().set_mode_ns);
}

void clearScreen() {
  machine::Machine& m = pc();
  m.vga().clear();
  m.vga().cursor_row = 1;
  m.vga().cursor_column = 1;
  m.trace(machine::TraceEvent::Clear{});
  m.charge(m.costs().clear_screen_ns);
}

void setTextColour(int16_t colour) {
  if (colour < 0 || colour >= vga().geometry().colours) raiseError(errors::kIllegalFunctionCall);
  vga().text_colour = colour;
  pc().charge(pc().costs().service_call_ns);
}

void placeCursor(int16_t row, int16_t column) {
  const machine::ModeGeometry& g = vga().geometry();
  if (row < 1 || row > g.rows || column < 1 || column > g.columns) {
    raiseError(errors::kIllegalFunctionCall);
  }
  vga().cursor_row = row;
  vga().cursor_column = column;
  pc().charge(pc().costs().service_call_ns);
}

void printText(const std::string& text, bool lineEnd) {
  machine::Machine& m = pc();
  machine::Vga& v = m.vga();
  m.trace(machine::TraceEvent::Print{.row = v.cursor_row,
                                     .col = v.cursor_column,
                                     .colour = v.text_colour,
                                     .text = text,
                                     .line_end = lineEnd});
  const machine::ModeGeometry& g = v.geometry();
  const machine::Nanoseconds glyph_cost =
      g.cell_height == 8 ? m.costs().glyph_8x8_ns : m.costs().glyph_8x16_ns;
  for (const char c : text) {
    if (v.cursor_column > g.columns) advanceLine();
    v.drawGlyph(v.cursor_row - 1, v.cursor_column - 1, static_cast<uint8_t>(c),
                static_cast<uint8_t>(v.text_colour));
    ++v.cursor_column;
    m.charge(glyph_cost);
  }
  if (lineEnd) advanceLine();
  m.charge(m.costs().service_call_ns);
}

void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  machine::Machine& m = pc();
  if (!isGraphics()) raiseError(errors::kIllegalFunctionCall);
  const machine::ModeGeometry& g = m.vga().geometry();
  const uint8_t c = static_cast<uint8_t>(g.colours == 256 ? colour & 0xFF : colour & 0x0F);
  m.vga().fillRect(x1, y1, x2, y2, c);
  const int64_t w = std::max(
      0, std::min<int>(std::max(x1, x2), g.width - 1) - std::max<int>(std::min(x1, x2), 0) + 1);
  const int64_t h = std::max(
      0, std::min<int>(std::max(y1, y2), g.height - 1) - std::max<int>(std::min(y1, y2), 0) + 1);
  m.charge(m.costs().service_call_ns + w * h * m.costs().fill_pixel_ns);
}

void saveBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint16_t> buffer) {
  machine::Machine& m = pc();
  machine::Vga& v = m.vga();
  if (!isGraphics()) raiseError(errors::kIllegalFunctionCall);
  const machine::ModeGeometry& g = v.geometry();
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (left < 0 || top < 0 || right >= g.width || bottom >= g.height) {
    raiseError(errors::kIllegalFunctionCall);
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const std::size_t bytes = 4 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (buffer.size() * 2 < bytes) raiseError(errors::kIllegalFunctionCall);
  auto putByte = [&](std::size_t i, uint8_t b) {
    uint16_t& word = buffer[i / 2];
    word = i % 2 ? static_cast<uint16_t>((word & 0x00FF) | (b << 8))
                 : static_cast<uint16_t>((word & 0xFF00) | b);
  };
  buffer[0] = static_cast<uint16_t>(width * 8);
  buffer[1] = static_cast<uint16_t>(height);
  if (m.fastPaths()) {
    uint8_t* rows = blockBytes(buffer);
    for (int row = 0; row < height; ++row) v.readRow(left, top + row, width, rows + row * width);
  } else {
    std::size_t i = 4;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) putByte(i++, v.pixel(x, y));
    }
  }
  m.charge(m.costs().service_call_ns +
           static_cast<int64_t>(width) * height * m.costs().block_pixel_ns);
}

void putBlock(int16_t x, int16_t y, std::span<const uint16_t> buffer) {
  machine::Machine& m = pc();
  machine::Vga& v = m.vga();
  if (!isGraphics() || buffer.size() < 2) raiseError(errors::kIllegalFunctionCall);
  const machine::ModeGeometry& g = v.geometry();
  const int width = buffer[0] / 8;
  const int height = buffer[1];
  const std::size_t bytes = 4 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (x < 0 || y < 0 || x + width > g.width || y + height > g.height || buffer.size() * 2 < bytes) {
    raiseError(errors::kIllegalFunctionCall);
  }
  auto byteAt = [&](std::size_t i) {
    return static_cast<uint8_t>(i % 2 ? buffer[i / 2] >> 8 : buffer[i / 2] & 0xFF);
  };
  if (m.fastPaths()) {
    const uint8_t* rows = blockBytes(buffer);
    for (int row = 0; row < height; ++row) v.writeRow(x, y + row, width, rows + row * width);
  } else {
    std::size_t i = 4;
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) v.setPixel(x + col, y + row, byteAt(i++));
    }
  }
  m.charge(m.costs().service_call_ns +
           static_cast<int64_t>(width) * height * m.costs().block_pixel_ns);
}

void putFrameByte(uint16_t offset, uint8_t value) {
  pc().vga().writeWindow(offset, value);
  pc().charge(pc().costs().frame_byte_ns);
}

}  // namespace morvo::platform
