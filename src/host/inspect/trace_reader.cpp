#include "host/inspect/trace_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "host/inspect/json_line.hpp"
#include "host/inspect/json_text.hpp"

namespace morvo::host {

namespace {

using machine::Nanoseconds;
using machine::TraceEvent;

// A field name from the file as an error shows it: escaped, so that the
// error stays one line of plain text, and cut when it is long.
std::string shownName(const std::string& name) {
  constexpr std::size_t kLongest = 32;
  if (name.size() <= kLongest) return jsonString(name);
  return jsonString(name.substr(0, kLongest)) + "...";
}

// The fields of one line, taken one by one by name. The first problem is
// kept and every later read gives a blank value, so a kind's reader reads
// all its fields and the line is judged once at the end.
class Fields {
 public:
  Fields(std::vector<FlatJsonField> fields, std::string_view kind)
      : fields_(std::move(fields)), used_(fields_.size(), false), kind_(kind) {}

  const std::string& problem() const { return problem_; }
  // A field the kind does not have.
  void checkAllUsed() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!used_[i]) fail(std::string(kind_) + " has no field " + shownName(fields_[i].name));
    }
  }

  std::string text(const char* name) {
    const FlatJsonValue* v = take(name, FlatJsonValue::Type::string, "a string");
    return v ? v->text : std::string();
  }
  bool boolean(const char* name) {
    const FlatJsonValue* v = take(name, FlatJsonValue::Type::boolean, "true or false");
    return v && v->boolean;
  }
  int integer(const char* name) {
    const FlatJsonValue* v = take(name, FlatJsonValue::Type::number, "a number");
    if (!v) return 0;
    const auto n = wholeNumber<int>(v->text);
    if (!n) fail(std::string(name) + " is not a whole number");
    return n.value_or(0);
  }
  uint64_t count(const char* name) {
    const FlatJsonValue* v = take(name, FlatJsonValue::Type::number, "a number");
    if (!v) return 0;
    const auto n = wholeNumber<uint64_t>(v->text);
    if (!n || *n == 0) fail(std::string(name) + " is not a count of 1 or more");
    return n.value_or(0);
  }
  // "0x" and hex digits, as ports and values are written.
  unsigned hex(const char* name, unsigned largest) {
    const std::string literal = text(name);
    if (!problem_.empty()) return 0;
    unsigned value = 0;
    const char* last = literal.data() + literal.size();
    const bool prefixed = literal.size() > 2 && literal[0] == '0' && literal[1] == 'x';
    const bool read = prefixed && std::from_chars(literal.data() + 2, last, value, 16).ptr == last;
    if (!read || value > largest) {
      fail(std::string(name) + " is not a hex number up to 0x" + hexDigits(largest));
      return 0;
    }
    return value;
  }
  std::vector<std::string> numbers(const char* name) {
    const FlatJsonValue* v = take(name, FlatJsonValue::Type::numbers, "an array of numbers");
    return v ? v->numbers : std::vector<std::string>();
  }
  void fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
  }

  template <class Integer>
  static std::optional<Integer> wholeNumber(const std::string& literal) {
    Integer n = 0;
    const char* last = literal.data() + literal.size();
    const auto [end, ec] = std::from_chars(literal.data(), last, n);
    if (ec != std::errc() || end != last) return std::nullopt;
    return n;
  }

 private:
  static std::string hexDigits(unsigned value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    std::string digits(text, result.ptr);
    for (char& c : digits) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    return digits;
  }

  const FlatJsonValue* take(const char* name, FlatJsonValue::Type type, const char* what) {
    if (!problem_.empty()) return nullptr;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name != name) continue;
      used_[i] = true;
      if (fields_[i].value.type == type) return &fields_[i].value;
      fail(std::string(name) + " is not " + what);
      return nullptr;
    }
    fail(std::string(kind_) + " without \"" + name + "\"");
    return nullptr;
  }

  std::vector<FlatJsonField> fields_;
  std::vector<bool> used_;
  std::string_view kind_;
  std::string problem_;
};

// Each kind read from its fields: one reader for every alternative of
// TraceEvent::What, which `readKind` below checks.
template <class Kind>
struct As {};

TraceEvent::Start read(Fields& f, As<TraceEvent::Start>) {
  return {.time_of_day = f.text("time_of_day")};
}

TraceEvent::Mode read(Fields& f, As<TraceEvent::Mode>) {
  const std::string mode = f.text("mode");
  unsigned value = 0;
  const bool well_formed =
      mode.size() == 3 && mode[2] == 'h' &&
      std::from_chars(mode.data(), mode.data() + 2, value, 16).ptr == mode.data() + 2;
  if (!well_formed) f.fail("mode is not two hex digits and h");
  return {.mode = static_cast<uint8_t>(value)};
}

TraceEvent::Clear read(Fields&, As<TraceEvent::Clear>) {
  return {};
}

TraceEvent::Print read(Fields& f, As<TraceEvent::Print>) {
  TraceEvent::Print print;
  print.row = f.integer("row");
  print.col = f.integer("col");
  print.colour = f.integer("colour");
  print.text = f.text("text");
  print.line_end = f.boolean("line_end");
  return print;
}

TraceEvent::Out read(Fields& f, As<TraceEvent::Out>) {
  TraceEvent::Out out;
  out.port = static_cast<uint16_t>(f.hex("port", 0xFFFF));
  out.value = static_cast<uint8_t>(f.hex("value", 0xFF));
  return out;
}

// A trace file keeps the first read's time of the reads it folds, not
// their spacing.
TraceEvent::In read(Fields& f, As<TraceEvent::In>) {
  TraceEvent::In in;
  in.port = static_cast<uint16_t>(f.hex("port", 0xFFFF));
  in.value = static_cast<uint8_t>(f.hex("value", 0xFF));
  in.count = f.count("count");
  return in;
}

TraceEvent::Open read(Fields& f, As<TraceEvent::Open>) {
  TraceEvent::Open open;
  open.name = f.text("name");
  open.number = f.integer("number");
  return open;
}

// A single-precision number as the writer gives it, in enough digits to be
// exact.
float singleFloat(Fields& f, const std::string& literal) {
  const float value = std::strtof(literal.c_str(), nullptr);
  if (!std::isfinite(value)) f.fail("clock is not two finite numbers");
  return value;
}

TraceEvent::Block read(Fields& f, As<TraceEvent::Block>) {
  TraceEvent::Block block;
  block.step = f.integer("step");
  block.x = f.integer("x");
  block.y = f.integer("y");
  const std::vector<std::string> clock = f.numbers("clock");
  if (!f.problem().empty()) return block;
  if (clock.size() != 2) {
    f.fail("clock is not two numbers");
    return block;
  }
  block.clock1 = singleFloat(f, clock[0]);
  block.clock2 = singleFloat(f, clock[1]);
  return block;
}

TraceEvent::Key read(Fields& f, As<TraceEvent::Key>) {
  TraceEvent::Key key;
  for (const std::string& literal : f.numbers("key")) {
    const auto code = Fields::wholeNumber<unsigned>(literal);
    if (!code || *code > 0xFF) {
      f.fail("key is not a list of codes from 0 to 255");
      break;
    }
    key.codes.push_back(static_cast<uint8_t>(*code));
  }
  return key;
}

TraceEvent::Message read(Fields& f, As<TraceEvent::Message>) {
  return {.text = f.text("text")};
}

TraceEvent::End read(Fields& f, As<TraceEvent::End>) {
  return {.reason = f.text("reason")};
}

template <std::size_t... I>
TraceEvent::What readKind(std::size_t kind, Fields& f, std::index_sequence<I...>) {
  TraceEvent::What what;
  (void)((kind == I ? (what = read(f, As<std::variant_alternative_t<I, TraceEvent::What>>{}), true)
                    : false) ||
         ...);
  return what;
}

// Emulated seconds with up to nine decimals, as exact nanoseconds.
std::optional<Nanoseconds> timeOf(const std::string& literal) {
  const std::size_t point = literal.find('.');
  const std::string whole = literal.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : literal.substr(point + 1);
  if (whole.empty() || fraction.size() > 9) return std::nullopt;
  const auto seconds = Fields::wholeNumber<uint64_t>(whole);
  const auto parts =
      fraction.empty()
          ? std::optional<uint64_t>(0)
          : Fields::wholeNumber<uint64_t>(fraction + std::string(9 - fraction.size(), '0'));
  constexpr auto kLargest =
      static_cast<uint64_t>(std::numeric_limits<Nanoseconds>::max() / 1'000'000'000 - 1);
  if (!seconds || !parts || *seconds > kLargest) return std::nullopt;
  return static_cast<Nanoseconds>(*seconds * 1'000'000'000 + *parts);
}

// One line as an event; a problem goes to `problem`.
std::optional<TraceEvent> readLine(std::string_view line, std::string& problem) {
  std::vector<FlatJsonField> fields;
  if (!readFlatObject(line, fields, problem)) {
    problem = "not JSON: " + problem;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (fields[i].name == fields[j].name) {
        problem = shownName(fields[i].name) + " twice";
        return std::nullopt;
      }
    }
  }
  std::optional<Nanoseconds> t;
  std::optional<std::size_t> kind;
  std::vector<FlatJsonField> rest;
  for (FlatJsonField& field : fields) {
    if (field.name == "t") {
      if (field.value.type == FlatJsonValue::Type::number) t = timeOf(field.value.text);
      if (!t) {
        problem = "t is not a time in seconds";
        return std::nullopt;
      }
    } else if (field.name == "ev") {
      for (std::size_t k = 0; k < TraceEvent::kNames.size(); ++k) {
        if (field.value.type == FlatJsonValue::Type::string &&
            TraceEvent::kNames[k] == field.value.text) {
          kind = k;
        }
      }
      if (!kind) {
        problem = "\"ev\" is not an event of the trace";
        return std::nullopt;
      }
    } else {
      rest.push_back(std::move(field));
    }
  }
  if (!t || !kind) {
    problem = !t ? "no \"t\"" : "no \"ev\"";
    return std::nullopt;
  }
  Fields f(std::move(rest), TraceEvent::kNames[*kind]);
  TraceEvent event{
      .t = *t,
      .what =
          readKind(*kind, f, std::make_index_sequence<std::variant_size_v<TraceEvent::What>>{})};
  f.checkAllUsed();
  if (!f.problem().empty()) {
    problem = f.problem();
    return std::nullopt;
  }
  return event;
}

}  // namespace

std::optional<std::vector<TraceEvent>> readTrace(std::string_view text, std::string& error) {
  std::vector<TraceEvent> events;
  std::size_t number = 0;
  std::size_t at = 0;
  const auto bad = [&](const std::string& problem) {
    error = "line " + std::to_string(number) + ": " + problem;
    return std::nullopt;
  };
  while (at < text.size()) {
    ++number;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return bad("an empty line");
    std::string problem;
    std::optional<TraceEvent> event = readLine(line, problem);
    if (!event) return bad(problem);
    if (events.empty() && !event->as<TraceEvent::Start>()) return bad("a trace begins with start");
    if (!events.empty() && event->t < events.back().t) return bad("earlier than the line before");
    events.push_back(std::move(*event));
  }
  if (events.empty()) {
    number = 1;
    return bad("an empty file, not a trace");
  }
  return events;
}

}  // namespace morvo::host
