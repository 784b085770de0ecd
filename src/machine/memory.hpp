#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace morvo::machine {

// Conventional memory and the adapter windows above it: the first megabyte
// of the PC's address space. Addresses wrap at 1 MB as on a real-mode PC.
//
// Every write marks its 4 KB page, so that zeroing memory touches only the
// pages written since they were last all zero: a machine powered on again clears
// the few pages a run used, not the whole megabyte.
class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  static constexpr uint32_t kPageSize = 1u << 12;

  Memory();

  uint8_t read8(uint32_t address) const { return bytes_[address & (kSize - 1)]; }
  void write8(uint32_t address, uint8_t value) {
    address &= kSize - 1;
    dirty_[address / kPageSize] = true;
    bytes_[address] = value;
  }
  // `count` bytes from `source` from `address` on.
  void write(uint32_t address, const uint8_t* source, std::size_t count);
  // The `count` bytes from `address` on, all within the megabyte, to be
  // written in place: their pages count as written.
  uint8_t* writable(uint32_t address, std::size_t count);
  // `count` bytes from `address` on become `value`.
  void fill(uint32_t address, std::size_t count, uint8_t value);
  // Every byte becomes 0, as at power-on.
  void clear() { fill(0, kSize, 0); }

  const uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // Zeroed by the system as it maps the pages in, so that a machine made
  // for a short run does not touch the whole megabyte.
  std::unique_ptr<uint8_t[], Free> bytes_;
  // A page not marked holds only zeros.
  std::array<bool, kSize / kPageSize> dirty_{};
};

}  // namespace morvo::machine
