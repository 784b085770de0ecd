#include "gif/gif_stream.hpp"

#include <string>

#include "gif/code_reader.hpp"
#include "gif/gif_state.hpp"
#include "gif/lzw_decoder.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "platform/ports.hpp"
#include "platform/program.hpp"
#include "platform/strings.hpp"

namespace morvo::gif {

namespace {

using platform::codeOf;
using platform::failProgram;
using platform::middle;
using platform::readFromFile;

constexpr int16_t kExtensionIntroducer = 0x21;
constexpr int16_t kImageIntroducer = 0x2C;
constexpr int16_t kGlobalMapFlag = 0x80;
constexpr int16_t kColourCountBits = 0x07;
constexpr int16_t kLocalMapFlag = 0x80;
constexpr int16_t kInterlaceFlag = 0x40;
constexpr int16_t kInterlaceFirstRowStep = 8;

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
// The file's colour components are 8 bits, the DAC's 6.
constexpr int16_t kComponentDivisor = 4;

int16_t readInteger() {
  int16_t value = 0;
  readFromFile(kPictureFileNumber, value);
  return value;
}

std::string readBytes(int16_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  readFromFile(kPictureFileNumber, bytes);
  return bytes;
}

void readScreenDescriptor() {
  ScreenDescriptor& screen = gifState.screen;
  screen.screenWidth = readInteger();
  screen.screenHeight = readInteger();
  screen.screenFlags = readByte();
  screen.colourCount = static_cast<int16_t>(1 << ((screen.screenFlags & kColourCountBits) + 1));
  screen.hasGlobalMap = (screen.screenFlags & kGlobalMapFlag) != 0;
  screen.backgroundIndex = readByte();
  if (readByte() != 0) failProgram("Bad screen descriptor.");
}

void skipExtension() {
  readByte();  // the label: every extension is skipped alike
  int16_t length = 0;
  do {
    length = readByte();
    readBytes(length);
  } while (length != 0);
}

void readImageDescriptor() {
  ImageDescriptor& image = gifState.image;
  image.left = readInteger();
  image.top = readInteger();
  image.width = readInteger();
  image.height = readInteger();
  image.right = static_cast<int16_t>(image.left + image.width);
  image.bottom = static_cast<int16_t>(image.top + image.height);
  const int16_t flags = readByte();
  if ((flags & kLocalMapFlag) != 0) failProgram("Can't handle local colormaps.");
  image.interlaced = static_cast<int16_t>(flags & kInterlaceFlag);
  gifState.cursor.pass = 0;
  gifState.cursor.rowStep = kInterlaceFirstRowStep;
}

void setUpDecoder() {
  LzwState& lzw = gifState.lzw;
  lzw.minCodeSize = readByte();
  // Wider codes would not fit the table; `decodeImage` does not start on them.
  if (lzw.minCodeSize <= kLargestMinCodeSize) {
    lzw.clearCode = static_cast<int16_t>(1 << lzw.minCodeSize);
    lzw.endCode = static_cast<int16_t>(lzw.clearCode + 1);
    lzw.firstFreeCode = static_cast<int16_t>(lzw.clearCode + 2);
    lzw.nextCode = lzw.firstFreeCode;
    lzw.startCodeSize = static_cast<int16_t>(lzw.minCodeSize + 1);
    lzw.codeSize = lzw.startCodeSize;
    lzw.startMaxCode = static_cast<int16_t>((1 << lzw.startCodeSize) - 1);
    lzw.maxCode = lzw.startMaxCode;
  }

  CodeReader& reader = gifState.reader;
  reader.bitsLeft = 0;
  reader.subBlockLength = 0;
  reader.subBlockPosition = 1;

  PixelCursor& cursor = gifState.cursor;
  const ImageDescriptor& image = gifState.image;
  cursor.x = image.left;
  cursor.y = image.top;
  cursor.rowBase = kScreenColumns * static_cast<int32_t>(image.top);
}

void loadColourMap() {
  const ScreenDescriptor& screen = gifState.screen;
  platform::writePort(kDacReadIndexPort, 0);
  platform::writePort(kDacWriteIndexPort, 0);
  for (int16_t i = 1; i <= 3 * screen.colourCount; ++i) {
    const int16_t component = codeOf(middle(screen.colourMap, i, 1));
    platform::writePort(kDacDataPort, static_cast<uint8_t>(component / kComponentDivisor));
  }
}

}  // namespace

int16_t readByte() {
  std::string byte(1, '\0');
  readFromFile(kPictureFileNumber, byte);
  return codeOf(byte);
}

void showGifPicture() {
  fillCodeTables();
  platform::clearScreen();
  platform::openBinaryFile(kPictureFileName, kPictureFileNumber);

  if (platform::compare(readBytes(6), "GIF87a") != 0) failProgram("Not a GIF87a file.");

  readScreenDescriptor();
  ScreenDescriptor& screen = gifState.screen;
  if (screen.hasGlobalMap) {
    screen.colourMap = readBytes(static_cast<int16_t>(3 * screen.colourCount));
  }

  for (;;) {
    const int16_t introducer = readByte();
    if (introducer == kImageIntroducer) break;
    if (introducer != kExtensionIntroducer) failProgram("Unknown extension type.");
    skipExtension();
  }

  readImageDescriptor();
  setUpDecoder();

  if (screen.hasGlobalMap) loadColourMap();
  platform::fillBox(0, 0, kScreenColumns - 1, kLastScreenRow, screen.backgroundIndex);
  decodeImage();
}

}  // namespace morvo::gif
