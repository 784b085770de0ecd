#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace morvo::test {

// A test name from a case's `name`, with every character gtest does not
// take made an underscore.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  std::string name = param.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace morvo::test
