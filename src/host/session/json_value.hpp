#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvo::host {

// A JSON value as a run file holds it: small documents, read whole. Whole
// numbers are kept apart from the others, as a field that takes one tells
// them apart.
class JsonValue {
 public:
  enum class Kind { null, boolean, integer, number, string, array, object };

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  bool isBoolean() const { return kind_ == Kind::boolean; }
  bool isInteger() const { return kind_ == Kind::integer; }
  bool isNumber() const { return kind_ == Kind::integer || kind_ == Kind::number; }
  bool isString() const { return kind_ == Kind::string; }
  bool isArray() const { return kind_ == Kind::array; }
  bool isObject() const { return kind_ == Kind::object; }

  bool boolean() const { return boolean_; }
  int64_t integer() const { return integer_; }
  double number() const { return kind_ == Kind::integer ? static_cast<double>(integer_) : number_; }
  const std::string& text() const { return text_; }
  // An array's items.
  std::size_t size() const { return items_.size(); }
  const JsonValue& operator[](std::size_t index) const { return items_[index]; }
  // An object's member; null when it has none of that name (the last one
  // counts when it has several).
  const JsonValue* find(std::string_view name) const;

 private:
  friend class JsonReader;

  Kind kind_ = Kind::null;
  bool boolean_ = false;
  int64_t integer_ = 0;
  double number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// The value of a whole JSON text; nothing when it is not JSON (or nests
// deeper than a run file ever does).
std::optional<JsonValue> parseJson(std::string_view text);

// A JSON string literal of `text`: quotes and backslashes escaped, control
// characters as \u00XX, everything else as it is.
std::string jsonQuoted(std::string_view text);

}  // namespace morvo::host
