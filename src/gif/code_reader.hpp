#pragma once

#include <cstdint>

namespace morvo::gif {

// Fills `divisorTable` and `powerTable`, the shift amounts of `readCode`.
void fillCodeTables();

// The next byte of the image data, across sub-blocks. An empty sub-block
// stops the program with "Illegal function call".
int16_t readBlockByte();

// The next `codeSize`-bit code, least significant bit first; also left in
// `code`.
int16_t readCode();

}  // namespace morvo::gif
