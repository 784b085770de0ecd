#include "platform/strings.hpp"

#include <algorithm>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

namespace {

std::size_t countOf(int16_t n) {
  return static_cast<std::size_t>(n);
}

}  // namespace

std::string concatenate(const std::string& s, const std::string& t) {
  if (s.size() + t.size() > kMaxStringLength) raiseError(errors::kIllegalFunctionCall);
  chargeStringBytes(s.size() + t.size());
  return s + t;
}

int16_t lengthOf(const std::string& s) {
  chargeStringBytes(0);
  // No operation here makes a longer string; one made elsewhere still gets
  // a length the program can hold.
  return static_cast<int16_t>(std::min(s.size(), kMaxStringLength));
}

std::string characterFrom(int16_t n) {
  if (n < 0 || n > 255) raiseError(errors::kIllegalFunctionCall);
  chargeStringBytes(1);
  return std::string(1, static_cast<char>(n));
}

std::string leftPart(const std::string& s, int16_t n) {
  if (n < 0) raiseError(errors::kIllegalFunctionCall);
  std::string part = s.substr(0, countOf(n));
  chargeStringBytes(part.size());
  return part;
}

std::string rightPart(const std::string& s, int16_t n) {
  if (n < 0) raiseError(errors::kIllegalFunctionCall);
  std::string part = s.substr(s.size() - std::min(s.size(), countOf(n)));
  chargeStringBytes(part.size());
  return part;
}

std::string middleRange(const std::string& s, int16_t start, int16_t n) {
  if (start < 1 || n < 0) raiseError(errors::kIllegalFunctionCall);
  const std::size_t first = countOf(start) - 1;
  std::string part = first < s.size() ? s.substr(first, countOf(n)) : std::string();
  chargeStringBytes(part.size());
  return part;
}

std::string blanks(int16_t n) {
  if (n < 0) raiseError(errors::kIllegalFunctionCall);
  chargeStringBytes(countOf(n));
  return std::string(countOf(n), ' ');
}

std::string upperCase(const std::string& s) {
  std::string upper = s;
  // Bytes only: the code page's letters above 127 stay as they are.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  chargeStringBytes(upper.size());
  return upper;
}

int16_t search(const std::string& s, const std::string& t) {
  chargeStringBytes(s.size());
  if (s.empty()) return 0;
  const std::size_t at = s.find(t);
  return at == std::string::npos ? int16_t{0} : static_cast<int16_t>(at + 1);
}

int compare(const std::string& s, const std::string& t) {
  const std::size_t common = std::min(s.size(), t.size());
  chargeStringBytes(common);
  for (std::size_t i = 0; i < common; ++i) {
    const auto a = static_cast<uint8_t>(s[i]);
    const auto b = static_cast<uint8_t>(t[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (s.size() == t.size()) return 0;
  return s.size() < t.size() ? -1 : 1;
}

}  // namespace morvo::platform
