#include "platform/numbers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

namespace {

// Beyond this a decimal exponent only says "too large" or "too small", and
// the count must not overflow however many digits the text holds.
constexpr int64_t kExponentLimit = 1'000'000;

bool isLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isBlank(char c) {
  return isLeadingBlank(c) || c == '\r';
}
bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isSign(char c) {
  return c == '+' || c == '-';
}
bool isExponentMark(char c) {
  return c == 'D' || c == 'd' || c == 'E' || c == 'e';
}

int digitValue(char c) {
  if (isDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Walks the characters of a decimal number, over the blanks between them.
struct DecimalCursor {
  const std::string& text;
  std::size_t at = 0;

  // The next character that is no blank, or NUL at the end (which ends a
  // number like any other character that cannot continue it).
  char peek() {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at < text.size() ? text[at] : '\0';
  }
  char take() {
    const char c = peek();
    ++at;
    return c;
  }
};

// The run of digits from `at`, blanks ending it. A value up to FFFFh is a
// 16-bit two's-complement number, up to FFFFFFFFh a 32-bit one. A larger
// run gives "Overflow": no integer the program has could hold it, and
// wrapping would turn it into an unrelated small number.
double radixNumber(const std::string& text, std::size_t at, int radix) {
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = digitValue(text[at]);
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    if (value > std::numeric_limits<uint32_t>::max()) raiseError(errors::kOverflow);
  }
  if (value <= std::numeric_limits<uint16_t>::max()) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The digits are collected as one integer with a decimal scale, so that the
// conversion rounds once and correctly, and no locale's decimal point can
// change what is read.
double decimalNumber(const std::string& text, std::size_t at) {
  DecimalCursor cursor{text, at};
  bool negative = false;
  if (isSign(cursor.peek())) negative = cursor.take() == '-';
  std::string digits;
  int64_t fraction_digits = 0;
  while (isDecimalDigit(cursor.peek())) digits += cursor.take();
  if (cursor.peek() == '.') {
    cursor.take();
    while (isDecimalDigit(cursor.peek())) {
      digits += cursor.take();
      ++fraction_digits;
    }
  }
  if (digits.empty()) return 0.0;
  int64_t exponent = 0;
  if (isExponentMark(cursor.peek())) {
    cursor.take();
    bool negative_exponent = false;
    if (isSign(cursor.peek())) negative_exponent = cursor.take() == '-';
    while (isDecimalDigit(cursor.peek())) {
      const int digit = cursor.take() - '0';
      exponent = std::min(exponent * 10 + digit, kExponentLimit);
    }
    if (negative_exponent) exponent = -exponent;
  }
  const std::string literal = digits + "e" + std::to_string(exponent - fraction_digits);
  const double magnitude = std::strtod(literal.c_str(), nullptr);
  // The program's reals have no infinity: a number too large for a double
  // is an overflow. One too small for it reads as 0.
  if (std::isinf(magnitude)) raiseError(errors::kOverflow);
  if (magnitude == 0.0) return 0.0;
  return negative ? -magnitude : magnitude;
}

double roundHalfToEven(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest < 0.5) return below;
  if (rest > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

template <typename Integer>
Integer toInteger(double value) {
  if (!std::isfinite(value)) raiseError(errors::kOverflow);
  const double rounded = roundHalfToEven(value);
  if (rounded < static_cast<double>(std::numeric_limits<Integer>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Integer>::max())) {
    raiseError(errors::kOverflow);
  }
  return static_cast<Integer>(rounded);
}

}  // namespace

double textToNumber(const std::string& text) {
  machine::Machine& m = pc();
  m.charge(m.costs().string_byte_ns *
           static_cast<machine::Nanoseconds>(std::max<std::size_t>(text.size(), 1)));
  std::size_t at = 0;
  while (at < text.size() && isLeadingBlank(text[at])) ++at;
  if (at < text.size() && text[at] == '&') {
    const char kind = at + 1 < text.size() ? text[at + 1] : '\0';
    if (kind == 'H' || kind == 'h') return radixNumber(text, at + 2, 16);
    if (kind == 'O' || kind == 'o') return radixNumber(text, at + 2, 8);
    return radixNumber(text, at + 1, 8);
  }
  return decimalNumber(text, at);
}

int16_t toInteger16(double value) {
  return toInteger<int16_t>(value);
}

int32_t toInteger32(double value) {
  return toInteger<int32_t>(value);
}

double integerPart(double value) {
  return std::floor(value);
}

// The program's reals have no infinity and no NaN, so a power that has no
// real value stops the program with a run-time error: "Division by zero"
// for 0 to a negative power, "Illegal function call" for a result that is
// no real number, "Overflow" for one too large.
double power(double base, double exponent) {
  if (base == 0.0 && exponent < 0.0) raiseError(errors::kDivisionByZero);
  const double result = std::pow(base, exponent);
  if (std::isnan(result)) raiseError(errors::kIllegalFunctionCall);
  if (std::isinf(result)) raiseError(errors::kOverflow);
  return result;
}

int32_t multiply32(int32_t a, int32_t b) {
  const int64_t exact = static_cast<int64_t>(a) * static_cast<int64_t>(b);
  return static_cast<int32_t>(static_cast<uint32_t>(exact));
}

double divide(double dividend, double divisor) {
  if (divisor == 0.0) raiseError(errors::kDivisionByZero);
  const double quotient = dividend / divisor;
  if (!std::isfinite(quotient)) raiseError(errors::kOverflow);
  return quotient;
}

}  // namespace morvo::platform
