#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace morvo::gif {

// The picture file as the block reader sees it: file number 1 in the current
// directory, opened once and never closed here.
inline constexpr const char* kPictureFileName = "vok^49.gif";
inline constexpr int16_t kPictureFileNumber = 1;

// The drawing area of mode 13h.
inline constexpr int16_t kScreenColumns = 320;
inline constexpr int16_t kLastScreenRow = 199;

// The string table's size and the widest code it can serve.
inline constexpr int16_t kTableSize = 4096;
inline constexpr int16_t kLargestCodeSize = 12;
// Larger minimum code sizes would need codes beyond the table; such a stream
// is not decoded.
inline constexpr int16_t kLargestMinCodeSize = kLargestCodeSize - 1;

struct ScreenDescriptor {
  int16_t screenWidth = 0;
  int16_t screenHeight = 0;
  int16_t screenFlags = 0;
  int16_t colourCount = 0;
  bool hasGlobalMap = false;
  int16_t backgroundIndex = 0;
  std::string colourMap;  // red, green, blue per entry, as read
};

struct ImageDescriptor {
  int16_t left = 0;
  int16_t top = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  int16_t interlaced = 0;
};

struct CodeReader {
  std::string subBlock;
  int16_t subBlockLength = 0;
  int16_t subBlockPosition = 0;
  int16_t currentByte = 0;
  int16_t bitsLeft = 0;
  int32_t codeAccumulator = 0;
  std::array<int16_t, 9> divisorTable{};
  std::array<int32_t, 12> powerTable{};
};

struct LzwState {
  int16_t minCodeSize = 0;
  int16_t clearCode = 0;
  int16_t endCode = 0;
  int16_t firstFreeCode = 0;
  int16_t startCodeSize = 0;
  int16_t startMaxCode = 0;
  int16_t nextCode = 0;
  int16_t codeSize = 0;
  int16_t maxCode = 0;
  int16_t code = 0;
  int16_t oldCode = 0;
  int16_t firstPixel = 0;
  std::array<int16_t, kTableSize> prefix{};
  std::array<int16_t, kTableSize> suffix{};
};

struct PixelCursor {
  int16_t x = 0;
  int16_t y = 0;
  int32_t rowBase = 0;
  int16_t pass = 0;
  int16_t rowStep = 0;
  bool endFlag = false;
};

// The picture step's program-wide records, one instance each.
struct GifState {
  ScreenDescriptor screen;
  ImageDescriptor image;
  CodeReader reader;
  LzwState lzw;
  PixelCursor cursor;
};

extern GifState gifState;

// Gives the decoder's program-wide records their start values.
void resetGifState();

}  // namespace morvo::gif
