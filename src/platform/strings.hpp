#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

// Byte strings of 0 to 32,767 bytes; positions are 1-based. The errors are
// "Illegal function call".
inline constexpr std::size_t kMaxStringLength = 32767;

// The runtime moves or scans every byte; even a call that touches none
// takes the time of one.
inline void chargeStringBytes(std::size_t bytes) {
  machine::Machine& m = pc();
  m.charge(m.costs().string_byte_ns *
           static_cast<machine::Nanoseconds>(std::max<std::size_t>(bytes, 1)));
}

std::string concatenate(const std::string& s, const std::string& t);
int16_t lengthOf(const std::string& s);

// Inline, as a byte-by-byte scan calls it once a byte: the character of a
// one-byte string then never leaves the caller's registers.
inline int16_t codeOf(const std::string& s) {
  if (s.empty()) raiseError(errors::kIllegalFunctionCall);
  chargeStringBytes(1);
  return static_cast<uint8_t>(s.front());
}

std::string characterFrom(int16_t n);
std::string leftPart(const std::string& s, int16_t n);
std::string rightPart(const std::string& s, int16_t n);

// The `n` bytes from position `start` on, as many as there are.
std::string middleRange(const std::string& s, int16_t start, int16_t n);
// The same part; one character inside the string is served inline, for the
// same reason as `codeOf`.
inline std::string middle(const std::string& s, int16_t start, int16_t n) {
  if (n == 1 && start >= 1 && static_cast<std::size_t>(start) <= s.size()) {
    chargeStringBytes(1);
    return std::string(1, s[static_cast<std::size_t>(start) - 1]);
  }
  return middleRange(s, start, n);
}

std::string blanks(int16_t n);
std::string upperCase(const std::string& s);
int16_t search(const std::string& s, const std::string& t);
// Negative, 0 or positive as s orders before, equal to or after t.
int compare(const std::string& s, const std::string& t);

}  // namespace morvo::platform
