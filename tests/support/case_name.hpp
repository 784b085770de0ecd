#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace morvo::test {

// A case of a table that names its rows.
template <typename Case>
concept NamedCase = requires(const Case& c) {
  { c.name } -> std::convertible_to<std::string_view>;
};

// A test name from a case's `name`, with every character gtest does not
// take made an underscore.
template <NamedCase Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  std::string name(std::string_view(param.param.name));
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// A test name from a whole-number parameter: its value.
template <std::integral Value>
std::string valueName(const ::testing::TestParamInfo<Value>& param) {
  const std::string digits = std::to_string(param.param);
  return digits[0] == '-' ? "Minus" + digits.substr(1) : digits;
}

// A named case prints as its name where a test reports its parameter,
// instead of as raw bytes. gtest looks the printer up in the case's own
// namespace, so a test file brings it in there: `using test::PrintTo;`.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << std::string_view(c.name);
}

}  // namespace morvo::test
