#pragma once

#include <cstdint>
#include <string>

namespace morvo::platform {

double textToNumber(const std::string& text);
// Rounded to nearest, halves to even; "Overflow" outside the range.
int16_t toInteger16(double value);
int32_t toInteger32(double value);
// Rounds towards minus infinity.
double integerPart(double value);
double power(double base, double exponent);
// The low 32 bits of the exact product.
int32_t multiply32(int32_t a, int32_t b);
// Real division; "Division by zero" for a zero divisor.
double divide(double dividend, double divisor);

}  // namespace morvo::platform
