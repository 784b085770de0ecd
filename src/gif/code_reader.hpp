#pragma once

#include <cstdint>

#include "gif/gif_state.hpp"
#include "platform/strings.hpp"

namespace morvo::gif {

// Fills `divisorTable` and `powerTable`, the shift amounts of `readCode`.
void fillCodeTables();

// Reads the next sub-block of the image data: its length byte, then as
// many bytes.
void readSubBlock();

// The next byte of the image data, across sub-blocks. An empty sub-block
// stops the program with "Illegal function call". Inline: it runs once a
// byte of the image.
inline int16_t readBlockByte() {
  CodeReader& reader = gifState.reader;
  if (reader.subBlockLength < reader.subBlockPosition) readSubBlock();
  // An empty sub-block has no byte to give: the code of an empty string is
  // the run-time error that stops the program here.
  const int16_t byte =
      platform::codeOf(platform::middle(reader.subBlock, reader.subBlockPosition, 1));
  ++reader.subBlockPosition;
  return byte;
}

// The next `codeSize`-bit code, least significant bit first; also left in
// `code`.
int16_t readCode();

}  // namespace morvo::gif
