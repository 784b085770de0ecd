#include "gif/code_reader.hpp"

#include <bit>
#include <string>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "platform/files.hpp"

namespace morvo::gif {

namespace {

// A byte divided by an entry of `divisorTable`: every entry is a power of
// two, so the quotient of a non-negative byte is the byte shifted right by
// the entry's trailing zero bits, with no division to wait for.
int32_t dividedByTableEntry(int16_t byte, int16_t divisor) {
  return byte >> std::countr_zero(static_cast<uint16_t>(divisor));
}

// The element of a shift table at `index`, 0 to 11.
std::size_t entry(int16_t index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

void fillCodeTables() {
  CodeReader& reader = gifState.reader;
  for (int16_t k = 0; k <= 7; ++k)
    reader.divisorTable[entry(static_cast<int16_t>(8 - k))] = static_cast<int16_t>(1 << k);
  for (int16_t k = 0; k <= 11; ++k) reader.powerTable[entry(k)] = int32_t{1} << k;
}

void readSubBlock() {
  CodeReader& reader = gifState.reader;
  const int16_t length = readByte();
  reader.subBlockLength = length;
  reader.subBlock.assign(static_cast<std::size_t>(length), '\0');
  platform::readFromFile(kPictureFileNumber, reader.subBlock);
  reader.subBlockPosition = 1;
}

int16_t readCode() {
  CodeReader& reader = gifState.reader;
  LzwState& lzw = gifState.lzw;
  if (reader.bitsLeft == 0) {
    reader.currentByte = readBlockByte();
    reader.bitsLeft = 8;
  }
  reader.codeAccumulator =
      dividedByTableEntry(reader.currentByte, reader.divisorTable[entry(reader.bitsLeft)]);
  while (reader.bitsLeft < lzw.codeSize) {
    reader.currentByte = readBlockByte();
    reader.codeAccumulator |= reader.currentByte * reader.powerTable[entry(reader.bitsLeft)];
    reader.bitsLeft = static_cast<int16_t>(reader.bitsLeft + 8);
  }
  reader.bitsLeft = static_cast<int16_t>(reader.bitsLeft - lzw.codeSize);
  lzw.code = static_cast<int16_t>(reader.codeAccumulator & static_cast<int32_t>(lzw.maxCode));
  return lzw.code;
}

}  // namespace morvo::gif
