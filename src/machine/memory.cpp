#include "machine/memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace morvo::machine {

namespace {

// Calls `piece(first, count)` for the parts of the `count` bytes from
// `address` on, in order, each within the megabyte: a range that runs past
// its end goes on at address 0.
template <typename Piece>
void forEachPiece(uint32_t address, std::size_t count, Piece piece) {
  address &= Memory::kSize - 1;
  while (count > 0) {
    const std::size_t part = std::min<std::size_t>(count, Memory::kSize - address);
    piece(address, part);
    count -= part;
    address = 0;
  }
}

}  // namespace

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  if (!bytes_) throw std::bad_alloc();
}

void Memory::write(uint32_t address, const uint8_t* source, std::size_t count) {
  forEachPiece(address, count, [&](uint32_t first, std::size_t part) {
    std::memcpy(bytes_.get() + first, source, part);
    source += part;
    const std::size_t last = first + part - 1;
    std::fill(dirty_.begin() + first / kPageSize, dirty_.begin() + last / kPageSize + 1, true);
  });
}

uint8_t* Memory::writable(uint32_t address, std::size_t count) {
  address &= kSize - 1;
  if (count > 0) {
    const std::size_t last = std::min<std::size_t>(address + count, kSize) - 1;
    std::fill(dirty_.begin() + address / kPageSize, dirty_.begin() + last / kPageSize + 1, true);
  }
  return bytes_.get() + address;
}

void Memory::fill(uint32_t address, std::size_t count, uint8_t value) {
  forEachPiece(address, count, [&](uint32_t first, std::size_t part) {
    const std::size_t end = first + part;
    for (std::size_t page = first / kPageSize; page * kPageSize < end; ++page) {
      if (value == 0 && !dirty_[page]) continue;
      const std::size_t page_start = page * kPageSize;
      const std::size_t from = std::max<std::size_t>(first, page_start);
      const std::size_t to = std::min(end, page_start + kPageSize);
      std::memset(bytes_.get() + from, value, to - from);
      // A page zeroed only in part may still hold other bytes.
      const bool whole = from == page_start && to == page_start + kPageSize;
      if (value != 0) {
        dirty_[page] = true;
      } else if (whole) {
        dirty_[page] = false;
      }
    }
  });
}

}  // namespace morvo::machine
