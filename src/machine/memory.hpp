#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvo::machine {

// Conventional memory and the adapter windows above it: the first megabyte
// of the PC's address space. Addresses wrap at 1 MB as on a real-mode PC.
class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;

  Memory() : bytes_(kSize, 0) {}

  uint8_t read8(uint32_t address) const { return bytes_[address & (kSize - 1)]; }
  void write8(uint32_t address, uint8_t value) { bytes_[address & (kSize - 1)] = value; }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace morvo::machine
