#include "host/inspect/json_line.hpp"

#include <cstddef>

namespace morvo::host {

namespace {

// Reads one line from left to right; the first problem stops it.
class Scanner {
 public:
  explicit Scanner(std::string_view line) : line_(line) {}

  bool object(std::vector<FlatJsonField>& fields) {
    skipSpace();
    if (!take('{')) return fail("expected an object");
    skipSpace();
    if (!take('}')) {
      for (;;) {
        FlatJsonField field;
        skipSpace();
        if (peek() != '"') return fail("expected a field name");
        if (!string(field.name)) return false;
        skipSpace();
        if (!take(':')) return fail("expected ':' after a field name");
        skipSpace();
        if (!value(field.value)) return false;
        fields.push_back(std::move(field));
        skipSpace();
        if (take('}')) break;
        if (!take(',')) return fail("expected ',' or '}'");
      }
    }
    skipSpace();
    if (at_ != line_.size()) return fail("more after the object");
    return true;
  }

  std::string error() const { return error_ + " at column " + std::to_string(error_at_ + 1); }

 private:
  char peek() const { return at_ < line_.size() ? line_[at_] : '\0'; }
  bool take(char c) {
    if (at_ >= line_.size() || line_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool takeWord(std::string_view word) {
    if (line_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void skipSpace() {
    while (at_ < line_.size() &&
           (line_[at_] == ' ' || line_[at_] == '\t' || line_[at_] == '\r' || line_[at_] == '\n')) {
      ++at_;
    }
  }
  bool fail(const char* what) {
    error_ = what;
    error_at_ = at_;
    return false;
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool value(FlatJsonValue& v) {
    const char c = peek();
    if (c == '"') {
      v.type = FlatJsonValue::Type::string;
      return string(v.text);
    }
    if (c == '-' || isDigit(c)) {
      v.type = FlatJsonValue::Type::number;
      return number(v.text);
    }
    if (c == '[') {
      v.type = FlatJsonValue::Type::numbers;
      return numbers(v.numbers);
    }
    if (takeWord("true") || takeWord("false")) {
      v.type = FlatJsonValue::Type::boolean;
      v.boolean = c == 't';
      return true;
    }
    if (takeWord("null")) {
      v.type = FlatJsonValue::Type::null;
      return true;
    }
    if (c == '{') return fail("a nested object");
    return fail("expected a value");
  }

  bool numbers(std::vector<std::string>& out) {
    take('[');
    skipSpace();
    if (take(']')) return true;
    for (;;) {
      skipSpace();
      const char c = peek();
      if (c != '-' && !isDigit(c)) return fail("an array of other than numbers");
      std::string literal;
      if (!number(literal)) return false;
      out.push_back(std::move(literal));
      skipSpace();
      if (take(']')) return true;
      if (!take(',')) return fail("expected ',' or ']'");
    }
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(std::string& literal) {
    const std::size_t start = at_;
    take('-');
    if (take('0')) {
      if (isDigit(peek())) return fail("a number with a leading zero");
    } else if (!digits()) {
      return fail("a bad number");
    }
    if (take('.') && !digits()) return fail("a bad number");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return fail("a bad number");
    }
    literal = std::string(line_.substr(start, at_ - start));
    return true;
  }
  bool digits() {
    const std::size_t start = at_;
    while (at_ < line_.size() && isDigit(line_[at_])) ++at_;
    return at_ > start;
  }

  bool string(std::string& out) {
    take('"');
    for (;;) {
      if (at_ >= line_.size()) return fail("an unfinished string");
      const auto c = static_cast<unsigned char>(line_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at_;
        continue;
      }
      ++at_;
      if (!escape(out)) return false;
    }
  }

  bool escape(std::string& out) {
    if (at_ >= line_.size()) return fail("an unfinished string");
    const char c = line_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return unicodeEscape(out);
      default:
        --at_;
        return fail("a bad escape in a string");
    }
  }

  bool unicodeEscape(std::string& out) {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = peek();
      unsigned digit = 0;
      if (h >= '0' && h <= '9') {
        digit = static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        digit = static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        digit = static_cast<unsigned>(h - 'A' + 10);
      } else {
        return fail("a bad \\u escape");
      }
      code = code * 16 + digit;
      ++at_;
    }
    // The texts are byte strings: each escape stands for one byte.
    if (code > 0xFF) return fail("a character beyond \\u00FF");
    out += static_cast<char>(code);
    return true;
  }

  std::string_view line_;
  std::size_t at_ = 0;
  std::string error_;
  std::size_t error_at_ = 0;
};

}  // namespace

bool readFlatObject(std::string_view line, std::vector<FlatJsonField>& fields, std::string& error) {
  Scanner scanner(line);
  fields.clear();
  if (scanner.object(fields)) return true;
  error = scanner.error();
  return false;
}

}  // namespace morvo::host
