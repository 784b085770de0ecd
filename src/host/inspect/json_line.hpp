#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvo::host {

// A value of a flat JSON object: a string (its bytes; \u escapes up to
// \u00FF stand for one byte each), a number (its literal, checked against
// JSON's grammar), true or false, null, or an array of numbers (their
// literals).
struct FlatJsonValue {
  enum class Type { string, number, boolean, null, numbers };
  Type type = Type::null;
  std::string text;  // the string's bytes or the number's literal
  bool boolean = false;
  std::vector<std::string> numbers;
};

struct FlatJsonField {
  std::string name;
  FlatJsonValue value;
};

// Reads `line` as one JSON object whose values are all of the kinds above,
// with nothing but white space around it. False, with the reason and the
// column (1-based) where it was found, for anything else.
bool readFlatObject(std::string_view line, std::vector<FlatJsonField>& fields, std::string& error);

}  // namespace morvo::host
