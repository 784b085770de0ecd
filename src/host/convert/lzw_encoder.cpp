#include "host/convert/lzw_encoder.hpp"

#include <cstddef>

namespace morvo::host::convert {

namespace {

constexpr int kTableSize = 4096;
constexpr int kLargestCodeSize = 12;

// Codes packed at the width a decoder reads them at. The decoder adds a
// table entry one code later than the encoder (the code after a clear adds
// none), and widens its codes once the entry at 2^width - 1 is added.
class CodePacker {
 public:
  explicit CodePacker(int min_code_size)
      : min_code_size_(min_code_size), width_(min_code_size + 1) {}

  void clear() {
    put(1 << min_code_size_);
    width_ = min_code_size_ + 1;
    decoder_next_ = (1 << min_code_size_) + 2;
    after_clear_ = true;
  }
  void code(int value) {
    put(value);
    if (after_clear_) {
      after_clear_ = false;
    } else if (decoder_next_ < kTableSize) {
      ++decoder_next_;
      if (decoder_next_ > (1 << width_) - 1 && width_ < kLargestCodeSize) ++width_;
    }
  }
  std::vector<uint8_t> end() {
    put((1 << min_code_size_) + 1);
    if (pending_bits_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_));
    return std::move(bytes_);
  }

 private:
  void put(int value) {
    pending_ |= static_cast<uint32_t>(value) << pending_bits_;
    pending_bits_ += width_;
    while (pending_bits_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(pending_ & 0xFF));
      pending_ >>= 8;
      pending_bits_ -= 8;
    }
  }

  int min_code_size_ = 0;
  int width_ = 0;
  int decoder_next_ = 0;
  bool after_clear_ = true;
  uint32_t pending_ = 0;
  int pending_bits_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& indices, int min_code_size) {
  const int alphabet = 1 << min_code_size;
  const int first_free = alphabet + 2;
  // The table as the entry that extends each string by each index; 0 for
  // none, as no entry is ever stored at code 0.
  std::vector<uint16_t> extended(static_cast<std::size_t>(kTableSize) *
                                 static_cast<std::size_t>(alphabet));
  std::vector<std::size_t> stored;
  int next_entry = first_free;

  CodePacker packer(min_code_size);
  const auto clear = [&] {
    packer.clear();
    for (const std::size_t place : stored) extended[place] = 0;
    stored.clear();
    next_entry = first_free;
  };
  clear();
  if (indices.empty()) return packer.end();

  int string = indices.front();
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const int index = indices[i];
    const std::size_t place =
        static_cast<std::size_t>(string) * static_cast<std::size_t>(alphabet) +
        static_cast<std::size_t>(index);
    if (extended[place] != 0) {
      string = extended[place];
      continue;
    }
    packer.code(string);
    extended[place] = static_cast<uint16_t>(next_entry);
    stored.push_back(place);
    if (++next_entry == kTableSize) clear();
    string = index;
  }
  packer.code(string);
  return packer.end();
}

}  // namespace morvo::host::convert
