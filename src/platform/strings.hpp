#pragma once

#include <cstdint>
#include <string>

namespace morvo::platform {

// Byte strings of 0 to 32,767 bytes; positions are 1-based. The errors are
// "Illegal function call".
inline constexpr std::size_t kMaxStringLength = 32767;

std::string concatenate(const std::string& s, const std::string& t);
int16_t lengthOf(const std::string& s);
int16_t codeOf(const std::string& s);
std::string characterFrom(int16_t n);
std::string leftPart(const std::string& s, int16_t n);
std::string rightPart(const std::string& s, int16_t n);
std::string middle(const std::string& s, int16_t start, int16_t n);
std::string blanks(int16_t n);
std::string upperCase(const std::string& s);
int16_t search(const std::string& s, const std::string& t);
// Negative, 0 or positive as s orders before, equal to or after t.
int compare(const std::string& s, const std::string& t);

}  // namespace morvo::platform
