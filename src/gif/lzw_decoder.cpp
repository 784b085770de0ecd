#include "gif/lzw_decoder.hpp"

#include "gif/code_reader.hpp"
#include "gif/gif_state.hpp"
#include "platform/display.hpp"

namespace morvo::gif {

namespace {

constexpr int16_t kLastPass = 3;

// Resets the table's growth; its entries stay and are overwritten as they
// are added again.
void clearTable() {
  LzwState& lzw = gifState.lzw;
  lzw.nextCode = lzw.firstFreeCode;
  lzw.codeSize = lzw.startCodeSize;
  lzw.maxCode = lzw.startMaxCode;
}

// The string of one code, unwound through the table: the code being
// unwound, and the pixel values met on the way, the last pixel pushed first.
// Only the code being drawn needs them.
struct OutputStack {
  int16_t currentCode = 0;
  int16_t stackCount = 0;
  std::array<int16_t, kTableSize> outputStack;
};

// A malformed table can chain without end; a string longer than the stack
// ends the decoding instead.
bool push(OutputStack& unwound, int16_t value) {
  if (unwound.stackCount >= kTableSize) return false;
  unwound.outputStack[static_cast<std::size_t>(unwound.stackCount)] = value;
  ++unwound.stackCount;
  return true;
}

// Draws the string of a table code or a pixel code and adds the entry it
// implies. False when the code cannot be decoded, which ends the decoding.
bool drawCode() {
  LzwState& lzw = gifState.lzw;
  OutputStack unwound;
  unwound.currentCode = lzw.code;
  unwound.stackCount = 0;
  if (lzw.code > lzw.nextCode) return false;
  if (lzw.code == lzw.nextCode) {
    unwound.currentCode = lzw.oldCode;
    if (!push(unwound, lzw.firstPixel)) return false;
  }
  while (unwound.currentCode >= lzw.firstFreeCode) {
    const auto entry = static_cast<std::size_t>(unwound.currentCode);
    if (!push(unwound, lzw.suffix[entry])) return false;
    unwound.currentCode = lzw.prefix[entry];
  }
  lzw.firstPixel = unwound.currentCode;
  putPixel(lzw.firstPixel);
  for (int16_t i = static_cast<int16_t>(unwound.stackCount - 1); i >= 0; --i) {
    putPixel(unwound.outputStack[static_cast<std::size_t>(i)]);
  }
  if (lzw.nextCode < kTableSize) {
    const auto entry = static_cast<std::size_t>(lzw.nextCode);
    lzw.prefix[entry] = lzw.oldCode;
    lzw.suffix[entry] = lzw.firstPixel;
    ++lzw.nextCode;
    if (lzw.maxCode < lzw.nextCode && lzw.codeSize < kLargestCodeSize) {
      ++lzw.codeSize;
      lzw.maxCode = static_cast<int16_t>(2 * lzw.maxCode + 1);
    }
  }
  lzw.oldCode = lzw.code;
  return true;
}

// The first row of pass `pass` and its row step.
void startPass(int16_t pass) {
  PixelCursor& cursor = gifState.cursor;
  const int16_t top = gifState.image.top;
  switch (pass) {
    case 1:
      cursor.y = static_cast<int16_t>(top + 4);
      cursor.rowStep = 8;
      break;
    case 2:
      cursor.y = static_cast<int16_t>(top + 2);
      cursor.rowStep = 4;
      break;
    case 3:
      cursor.y = static_cast<int16_t>(top + 1);
      cursor.rowStep = 2;
      break;
    default:
      break;
  }
}

}  // namespace

void decodeImage() {
  LzwState& lzw = gifState.lzw;
  if (lzw.minCodeSize > kLargestMinCodeSize) return;
  // A stream that does not open with a clear code is read as if it did.
  bool codeFollowsClear = true;
  for (;;) {
    readCode();
    if (lzw.code == lzw.endCode) return;
    if (lzw.code == lzw.clearCode) {
      clearTable();
      codeFollowsClear = true;
      continue;
    }
    if (codeFollowsClear) {
      // The code after a clear is a pixel value as it stands: it is not
      // looked up and adds no entry, since there is no previous string.
      lzw.oldCode = lzw.code;
      lzw.firstPixel = lzw.code;
      putPixel(lzw.firstPixel);
      codeFollowsClear = false;
    } else if (!drawCode()) {
      return;
    }
    if (gifState.cursor.endFlag) return;
  }
}

void nextRow() {
  PixelCursor& cursor = gifState.cursor;
  const ImageDescriptor& image = gifState.image;
  if (image.interlaced != 0) {
    cursor.y = static_cast<int16_t>(cursor.y + cursor.rowStep);
    if (cursor.y >= image.bottom) {
      // A short image has passes whose first row already lies at or beyond
      // its bottom; those passes have no rows and are passed over. A height
      // that reads as negative has no such pass to skip.
      do {
        cursor.pass = static_cast<int16_t>(cursor.pass + 1);
        startPass(cursor.pass);
      } while (cursor.pass < kLastPass && cursor.y >= image.bottom && image.bottom > image.top);
    }
  } else {
    cursor.y = static_cast<int16_t>(cursor.y + 1);
  }
  cursor.x = image.left;
  cursor.rowBase = kScreenColumns * static_cast<int32_t>(cursor.y);
  cursor.endFlag = cursor.y > kLastScreenRow;
}

}  // namespace morvo::gif
