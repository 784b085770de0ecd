#pragma once

#include <cstdint>
#include <string>

namespace morvo::platform {

// The text after "=" of the first environment entry named exactly `name`;
// empty when there is none.
std::string environmentValue(const std::string& name);

// Where a string's bytes lie in the emulated PC's memory: the data segment
// and the offset of the first byte. The bytes are placed there at the call,
// so a device (the DMA controller) reads them at segment x 16 + offset.
struct StringAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
StringAddress stringAddress(const std::string& s);

// The data segment: a 64 KB-aligned paragraph.
inline constexpr uint16_t kDataSegment = 0x2000;

}  // namespace morvo::platform
