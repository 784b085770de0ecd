#include "machine/memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace morvo::machine {
namespace {

// The same operations on a plain array of the megabyte, wrapping by hand.
struct PlainMemory {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(Memory::kSize, 0);
  void write(uint32_t address, const std::vector<uint8_t>& source) {
    for (std::size_t i = 0; i < source.size(); ++i)
      bytes[(address + i) % Memory::kSize] = source[i];
  }
  void fill(uint32_t address, std::size_t count, uint8_t value) {
    for (std::size_t i = 0; i < count; ++i) bytes[(address + i) % Memory::kSize] = value;
  }
};

void expectSame(const Memory& memory, const PlainMemory& plain) {
  for (uint32_t a = 0; a < Memory::kSize; ++a) {
    if (memory.read8(a) != plain.bytes[a]) {
      ADD_FAILURE() << "first difference at " << std::hex << a;
      return;
    }
  }
  EXPECT_EQ(std::memcmp(memory.data(), plain.bytes.data(), Memory::kSize), 0);
}

// Zeroing skips the pages it knows to be zero: writes, partial zeroing and
// fills of every kind must still leave exactly what a plain array holds.
TEST(Memory, MatchesAPlainArrayThroughWritesFillsAndClears) {
  Memory memory;
  PlainMemory plain;
  constexpr uint32_t kPage = Memory::kPageSize;
  const std::vector<uint8_t> seven = {7, 7, 7};

  memory.write8(0x1000, 1);
  memory.write8(0x1800, 2);
  plain.bytes[0x1000] = 1;
  plain.bytes[0x1800] = 2;
  memory.fill(0x1000, kPage / 2, 0);  // half the page: its other half stays
  plain.fill(0x1000, kPage / 2, 0);
  expectSame(memory, plain);

  memory.write(Memory::kSize - 1, seven.data(), seven.size());  // wraps to 0
  plain.write(Memory::kSize - 1, seven);
  memory.fill(3 * kPage + 5, 3 * kPage, 0x44);  // four pages, none whole
  plain.fill(3 * kPage + 5, 3 * kPage, 0x44);
  memory.fill(4 * kPage, kPage, 0);  // a whole page inside the fill
  plain.fill(4 * kPage, kPage, 0);
  memory.fill(Memory::kSize - 2, 4, 0x99);
  plain.fill(Memory::kSize - 2, 4, 0x99);
  memory.write8(Memory::kSize + 6, 0x66);  // addresses wrap
  plain.bytes[6] = 0x66;
  expectSame(memory, plain);

  memory.fill(0, 3 * kPage + 6, 0);
  plain.fill(0, 3 * kPage + 6, 0);
  expectSame(memory, plain);

  memory.clear();
  expectSame(memory, PlainMemory());
  memory.write8(0x1800, 3);  // a page cleared before is written again
  memory.clear();
  expectSame(memory, PlainMemory());
}

}  // namespace
}  // namespace morvo::machine
