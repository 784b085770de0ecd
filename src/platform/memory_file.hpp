#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvo::platform {

// One file of a directory held in memory behind an open file number. Like a
// host file it is only ever read.
class MemoryFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(&bytes) {}

  bool isOpen() const { return bytes_ != nullptr; }

  // Copies up to `count` bytes at `offset` and returns how many there were:
  // fewer at the end of the file.
  std::size_t readAt(int64_t offset, void* destination, std::size_t count) const;

 private:
  const std::vector<uint8_t>* bytes_ = nullptr;
};

}  // namespace morvo::platform
