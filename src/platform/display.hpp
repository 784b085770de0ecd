#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace morvo::platform {

inline constexpr int16_t kMode13h = 0x13;
inline constexpr int16_t kMode12h = 0x12;

void setMode(int16_t mode);
void clearScreen();
void setTextColour(int16_t colour);
void placeCursor(int16_t row, int16_t column);
void printText(const std::string& text, bool lineEnd);
void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
// A saved block: word 0 width x 8, word 1 height, then the rows' bytes.
void saveBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint16_t> buffer);
void putBlock(int16_t x, int16_t y, std::span<const uint16_t> buffer);
void putFrameByte(uint16_t offset, uint8_t value);

}  // namespace morvo::platform
