#pragma once

#include <cstdint>
#include <vector>

namespace morvo::host::convert {

// The LZW code stream of `indices` as a GIF image's data carries it, packed
// least significant bit first, not yet cut into sub-blocks: a clear code
// first, a clear code whenever the 4096-entry table is full, the end code
// last. `min_code_size` is 2 to 8 and every index lies below
// 2^min_code_size.
std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& indices, int min_code_size);

}  // namespace morvo::host::convert
