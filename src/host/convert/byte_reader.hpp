#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace morvo::host::convert {

// A file's bytes read in order, as the presentation reads its files: past
// the end every byte reads as 0. Numbers are little-endian.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t byte() {
    const uint8_t value = at_ < bytes_.size() ? bytes_[at_] : 0;
    if (at_ < bytes_.size())
      ++at_;
    else
      ++beyond_;
    return value;
  }
  int16_t word() {
    const unsigned low = byte();
    return static_cast<int16_t>(low | static_cast<unsigned>(byte()) << 8);
  }
  int32_t dword() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(value);
  }
  std::string text(std::size_t count) {
    std::string read;
    for (std::size_t i = 0; i < count; ++i) read.push_back(static_cast<char>(byte()));
    return read;
  }
  void skip(std::size_t count) {
    const std::size_t within = std::min(count, bytes_.size() - at_);
    at_ += within;
    beyond_ += count - within;
  }
  // The bytes read so far, at most the file's length: a read past the end
  // does not move the presentation's position beyond it.
  std::size_t position() const { return at_; }
  bool pastEnd() const { return beyond_ > 0; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
  std::size_t beyond_ = 0;
};

}  // namespace morvo::host::convert
