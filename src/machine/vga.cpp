#include "machine/vga.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/bios_font.hpp"

namespace morvo::machine {

namespace {

constexpr ModeGeometry kText03{640, 400, 80, 25, 16, 16, 24, 70};
constexpr ModeGeometry kGraphics12{640, 480, 80, 30, 16, 16, 29, 60};
constexpr ModeGeometry kGraphics13{320, 200, 40, 25, 8, 256, 24, 70};

uint8_t widen(uint8_t v6) {
  return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}

// The text buffer: a character and an attribute for each of 80 x 25 cells.
constexpr std::size_t kTextBytes = 80 * 25 * 2;
using TextBuffer = std::array<uint8_t, kTextBytes>;

// A blank text screen: spaces, light grey on black.
const TextBuffer& blankText() {
  static const TextBuffer cells = [] {
    TextBuffer c{};
    for (std::size_t i = 0; i < kTextBytes; i += 2) {
      c[i] = ' ';
      c[i + 1] = 0x07;
    }
    return c;
  }();
  return cells;
}

}  // namespace

const ModeGeometry& geometryOf(VideoMode mode) {
  switch (mode) {
    case VideoMode::graphics12:
      return kGraphics12;
    case VideoMode::graphics13:
      return kGraphics13;
    case VideoMode::text03:
      break;
  }
  return kText03;
}

Vga::Vga(Memory& memory) : memory_(memory), planes_(640 * 480, 0) {
  dac_ = defaultPalette16();
  clear();
}

void Vga::reset() {
  mode_ = VideoMode::text03;
  dac_ = defaultPalette16();
  dac_write_index_ = dac_read_index_ = 0;
  dac_write_component_ = dac_read_component_ = 0;
  dac_latch_ = {};
  dac_written_.reset();
  cursor_row = 1;
  cursor_column = 1;
  text_colour = 15;
  generation_ = 0;
  clear();
}

void Vga::setMode(VideoMode mode) {
  mode_ = mode;
  dac_ = mode == VideoMode::graphics13 ? defaultPalette256() : defaultPalette16();
  dac_write_index_ = dac_read_index_ = 0;
  dac_write_component_ = dac_read_component_ = 0;
  dac_written_.set();
  clear();
  cursor_row = 1;
  cursor_column = 1;
  text_colour = 15;
  changed();
}

Vga::State Vga::state() const {
  return {.mode = mode_,
          .cursor_row = cursor_row,
          .cursor_column = cursor_column,
          .text_colour = text_colour,
          .dac = dac_,
          .written = dac_written_};
}

uint8_t Vga::pixel(int x, int y) const {
  const ModeGeometry& g = geometry();
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
  switch (mode_) {
    case VideoMode::graphics13:
      return windowByte(static_cast<uint16_t>(y * 320 + x));
    case VideoMode::graphics12:
      return planes_[static_cast<size_t>(y * 640 + x)];
    case VideoMode::text03:
      break;
  }
  return 0;
}

void Vga::setPixel(int x, int y, uint8_t colour) {
  const ModeGeometry& g = geometry();
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
  if (mode_ == VideoMode::graphics13) {
    memory_.write8(kWindowBase + static_cast<uint32_t>(y * 320 + x), colour);
  } else if (mode_ == VideoMode::graphics12) {
    planes_[static_cast<size_t>(y * 640 + x)] = colour & 0x0F;
    planes_dirty_ = true;
  } else {
    return;
  }
  changed();
}

uint8_t* Vga::rowStart(int y) {
  if (mode_ == VideoMode::graphics13) {
    return memory_.writable(kWindowBase + static_cast<uint32_t>(y * 320), 320);
  }
  planes_dirty_ = true;
  return planes_.data() + y * 640;
}

const uint8_t* Vga::rowStart(int y) const {
  return mode_ == VideoMode::graphics13 ? memory_.data() + kWindowBase + y * 320
                                        : planes_.data() + y * 640;
}

void Vga::readRow(int x, int y, int count, uint8_t* pixels) const {
  if (mode_ == VideoMode::text03) return;
  std::memcpy(pixels, rowStart(y) + x, static_cast<size_t>(count));
}

void Vga::writeRow(int x, int y, int count, const uint8_t* pixels) {
  if (mode_ == VideoMode::text03) return;
  uint8_t* row = rowStart(y) + x;
  if (mode_ == VideoMode::graphics13) {
    std::memcpy(row, pixels, static_cast<size_t>(count));
  } else {
    for (int i = 0; i < count; ++i) row[i] = pixels[i] & 0x0F;
  }
  changed();
}

void Vga::clear() {
  memory_.fill(kWindowBase, 65536, 0);
  if (planes_dirty_) std::fill(planes_.begin(), planes_.end(), 0);
  planes_dirty_ = false;
  memory_.write(kTextBase, blankText().data(), blankText().size());
  changed();
}

void Vga::fillRect(int x1, int y1, int x2, int y2, uint8_t colour) {
  const ModeGeometry& g = geometry();
  if (mode_ == VideoMode::text03) return;
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), g.width - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), g.height - 1);
  const uint8_t stored = mode_ == VideoMode::graphics13 ? colour : colour & 0x0F;
  for (int y = top; y <= bottom && left <= right; ++y) {
    std::memset(rowStart(y) + left, stored, static_cast<size_t>(right - left + 1));
  }
  changed();
}

void Vga::drawGlyph(int row, int column, uint8_t code, uint8_t colour) {
  const ModeGeometry& g = geometry();
  if (row < 0 || column < 0 || row >= g.rows || column >= g.columns) return;
  if (mode_ == VideoMode::text03) {
    const uint32_t cell = static_cast<uint32_t>(row * 80 + column) * 2;
    memory_.write8(kTextBase + cell, code);
    memory_.write8(kTextBase + cell + 1, static_cast<uint8_t>(colour & 0x0F));
    changed();
    return;
  }
  const int x0 = column * 8;
  const int y0 = row * g.cell_height;
  for (int r = 0; r < g.cell_height; ++r) {
    const auto line = static_cast<std::size_t>(r);
    const uint8_t bits = g.cell_height == 8 ? glyph8x8(code)[line] : glyph8x16(code)[line];
    std::array<uint8_t, 8> glyph_row{};
    for (std::size_t c = 0; c < 8; ++c) glyph_row[c] = bits & (0x80 >> c) ? colour : 0;
    writeRow(x0, y0 + r, 8, glyph_row.data());
  }
  changed();
}

void Vga::scrollUp(int first_row, int last_row) {
  const ModeGeometry& g = geometry();
  if (mode_ == VideoMode::text03) {
    for (int row = first_row; row < last_row; ++row) {
      for (int col = 0; col < 80; ++col) {
        const uint32_t to = static_cast<uint32_t>(row * 80 + col) * 2;
        const uint32_t from = to + 160;
        memory_.write8(kTextBase + to, memory_.read8(kTextBase + from));
        memory_.write8(kTextBase + to + 1, memory_.read8(kTextBase + from + 1));
      }
    }
    for (int col = 0; col < 80; ++col) {
      const uint32_t cell = static_cast<uint32_t>(last_row * 80 + col) * 2;
      memory_.write8(kTextBase + cell, ' ');
      memory_.write8(kTextBase + cell + 1, 0x07);
    }
    changed();
    return;
  }
  const int h = g.cell_height;
  for (int y = first_row * h; y < last_row * h; ++y) {
    std::memmove(rowStart(y), rowStart(y + h), static_cast<size_t>(g.width));
  }
  fillRect(0, last_row * h, g.width - 1, last_row * h + h - 1, 0);
}

std::array<uint8_t, 768> Vga::colours() const {
  std::array<uint8_t, 768> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    table[i * 3] = widen(dac_[i].r);
    table[i * 3 + 1] = widen(dac_[i].g);
    table[i * 3 + 2] = widen(dac_[i].b);
  }
  return table;
}

void Vga::renderIndices(std::vector<uint8_t>& indices, int& width, int& height) const {
  const ModeGeometry& g = geometry();
  width = g.width;
  height = g.height;
  const auto pixels = static_cast<size_t>(width * height);
  if (mode_ != VideoMode::text03) {
    // The graphics modes keep one colour index per pixel, row after row,
    // copied as they are with no zeros written first.
    const uint8_t* index =
        mode_ == VideoMode::graphics13 ? memory_.data() + kWindowBase : planes_.data();
    indices.assign(index, index + pixels);
    return;
  }
  indices.resize(pixels);
  uint8_t* out = indices.data();
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint32_t cell = static_cast<uint32_t>((y / 16) * 80 + x / 8) * 2;
      const uint8_t code = memory_.read8(kTextBase + cell);
      const uint8_t attr = memory_.read8(kTextBase + cell + 1);
      const bool on = glyph8x16(code)[static_cast<std::size_t>(y % 16)] & (0x80 >> (x % 8));
      *out++ = on ? attr & 0x0F : (attr >> 4) & 0x07;
    }
  }
}

void Vga::render(std::vector<uint8_t>& rgb, int& width, int& height) const {
  std::vector<uint8_t> indices;
  renderIndices(indices, width, height);
  const std::array<uint8_t, 768> colours = this->colours();
  rgb.resize(indices.size() * 3);
  uint8_t* out = rgb.data();
  for (const uint8_t index : indices) {
    std::memcpy(out, &colours[static_cast<std::size_t>(index) * 3], 3);
    out += 3;
  }
}

uint8_t Vga::readPort(uint16_t port) {
  if (port == kDacData) {
    const Rgb6& e = dac_[dac_read_index_];
    const uint8_t v = dac_read_component_ == 0 ? e.r : dac_read_component_ == 1 ? e.g : e.b;
    if (++dac_read_component_ == 3) {
      dac_read_component_ = 0;
      dac_read_index_ = (dac_read_index_ + 1) & 0xFF;
    }
    return v;
  }
  if (port == kDacWriteIndex) return static_cast<uint8_t>(dac_write_index_);
  if (port == kDacReadIndex) return 0;  // DAC state: reads are in progress
  return 0xFF;
}

void Vga::writePort(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacReadIndex:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      break;
    case kDacWriteIndex:
      dac_write_index_ = value;
      dac_write_component_ = 0;
      break;
    case kDacData: {
      const uint8_t v = value & 0x3F;
      if (dac_write_component_ == 0) dac_latch_.r = v;
      if (dac_write_component_ == 1) dac_latch_.g = v;
      if (dac_write_component_ == 2) {
        dac_latch_.b = v;
        dac_[dac_write_index_] = dac_latch_;
        dac_written_.set(dac_write_index_);
        dac_write_index_ = (dac_write_index_ + 1) & 0xFF;
        changed();
      }
      dac_write_component_ = (dac_write_component_ + 1) % 3;
      break;
    }
    default:
      break;
  }
}

}  // namespace morvo::machine
