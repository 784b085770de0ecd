#include "host/convert/gif87_writer.hpp"

#include <algorithm>
#include <cstddef>

#include "host/convert/lzw_encoder.hpp"

namespace morvo::host::convert {

namespace {

constexpr uint8_t kGlobalMapFlag = 0x80;
// Bits 4-6 of the screen flags: 8 bits of each primary, less one.
constexpr uint8_t kEightBitColours = 0x70;
constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr std::size_t kLargestSubBlock = 255;

void putWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> gif87File(const IndexedPicture& picture) {
  int colour_bits = 1;
  while ((std::size_t{1} << colour_bits) < picture.palette.size()) ++colour_bits;
  const int min_code_size = std::max(2, colour_bits);

  std::vector<uint8_t> out{'G', 'I', 'F', '8', '7', 'a'};
  putWord(out, picture.width);
  putWord(out, picture.height);
  out.push_back(static_cast<uint8_t>(kGlobalMapFlag | kEightBitColours | (colour_bits - 1)));
  out.push_back(picture.background);
  out.push_back(0);
  for (std::size_t i = 0; i < std::size_t{1} << colour_bits; ++i) {
    const Rgb colour = i < picture.palette.size() ? picture.palette[i] : Rgb{};
    out.insert(out.end(), {colour.r, colour.g, colour.b});
  }

  out.push_back(kImageIntroducer);
  putWord(out, 0);
  putWord(out, 0);
  putWord(out, picture.width);
  putWord(out, picture.height);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(min_code_size));
  const std::vector<uint8_t> codes = lzwEncode(picture.pixels, min_code_size);
  for (std::size_t at = 0; at < codes.size(); at += kLargestSubBlock) {
    const std::size_t length = std::min(kLargestSubBlock, codes.size() - at);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
               codes.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out.push_back(0);
  out.push_back(kTrailer);
  return out;
}

}  // namespace morvo::host::convert
