#include "host/outputs/trace_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <variant>

namespace morvo::host {

namespace {

using Event = machine::TraceEvent;

// The whole numbers are written with to_chars, which neither allocates nor
// looks at the locale: a trace holds thousands of them.
template <typename Number>
void appendNumber(std::string& out, Number value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

void appendHex(std::string& out, unsigned value) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  out += "\"0x";
  for (const char* c = text; c < end; ++c) {
    out += *c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c;
  }
  out += '"';
}

// Enough digits to give back the exact single-precision value. The clock
// values of a run's blocks are few and come in runs (106 values in 6000
// on the shipped run), so the digits of the last one are kept.
void appendExactFloat(std::string& out, float value) {
  struct Digits {
    uint32_t bits = 0;
    bool made = false;
    char text[32] = {};
    std::size_t size = 0;
  };
  thread_local Digits last;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (!last.made || last.bits != bits) {
    const int size = std::snprintf(last.text, sizeof last.text, "%.9g", static_cast<double>(value));
    last.size = static_cast<std::size_t>(std::max(size, 0));
    last.bits = bits;
    last.made = true;
  }
  out.append(last.text, last.size);
}

void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The fields of each kind after `t` and `ev`, in the trace file's order.
void appendFields(std::string& out, const Event::Start& start) {
  out += ",\"time_of_day\":";
  appendQuoted(out, start.time_of_day);
}

void appendFields(std::string& out, const Event::Mode& mode) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += ",\"mode\":\"";
  out += kDigits[mode.mode >> 4];
  out += kDigits[mode.mode & 0xF];
  out += "h\"";
}

void appendFields(std::string&, const Event::Clear&) {}

void appendFields(std::string& out, const Event::Print& print) {
  out += ",\"row\":";
  appendNumber(out, print.row);
  out += ",\"col\":";
  appendNumber(out, print.col);
  out += ",\"colour\":";
  appendNumber(out, print.colour);
  out += ",\"text\":";
  appendQuoted(out, print.text);
  out += ",\"line_end\":";
  out += print.line_end ? "true" : "false";
}

void appendFields(std::string& out, const Event::Out& port_out) {
  out += ",\"port\":";
  appendHex(out, port_out.port);
  out += ",\"value\":";
  appendHex(out, port_out.value);
}

void appendFields(std::string& out, const Event::Open& open) {
  out += ",\"name\":";
  appendQuoted(out, open.name);
  out += ",\"number\":";
  appendNumber(out, open.number);
}

void appendFields(std::string& out, const Event::Block& block) {
  out += ",\"step\":";
  appendNumber(out, block.step);
  out += ",\"x\":";
  appendNumber(out, block.x);
  out += ",\"y\":";
  appendNumber(out, block.y);
  out += ",\"clock\":[";
  appendExactFloat(out, block.clock1);
  out += ',';
  appendExactFloat(out, block.clock2);
  out += ']';
}

void appendFields(std::string& out, const Event::Key& key) {
  out += ",\"key\":[";
  for (std::size_t i = 0; i < key.codes.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, key.codes[i]);
  }
  out += ']';
}

void appendFields(std::string& out, const Event::Message& message) {
  out += ",\"text\":";
  appendQuoted(out, message.text);
}

void appendFields(std::string& out, const Event::End& end) {
  out += ",\"reason\":";
  appendQuoted(out, end.reason);
}

}  // namespace

TraceWriter::~TraceWriter() {
  if (begun_) {
    close();
  } else {
    file_.discard();
  }
}

bool TraceWriter::open(const std::string& path) {
  if (!prepare(path)) return false;
  begin();
  return !failed();
}

bool TraceWriter::prepare(const std::string& path) {
  return file_.prepare(path);
}

void TraceWriter::begin() {
  begun_ = true;
  check(file_.begin());
}

void TraceWriter::check(bool written) {
  if (written || reported_) return;
  reported_ = true;
  reportOutputFailure("trace", file_);
  if (file_.brokenPipe() && on_broken_pipe_) on_broken_pipe_();
}

void TraceWriter::sync() {
  if (!file_.isOpen() || failed()) return;
  check(file_.flush());
}

bool TraceWriter::rewind() {
  if (!file_.isOpen() || failed()) return true;
  if (!file_.rewind()) return false;
  in_pending_ = false;
  in_count_ = 0;
  return true;
}

void TraceWriter::close() {
  if (!file_.isOpen()) return;
  try {
    flushPendingIn();
  } catch (const std::bad_alloc&) {
    in_pending_ = false;
  }
  check(file_.close());
}

std::string TraceWriter::quoted(const std::string& text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

void TraceWriter::event(const Event& event) {
  if (!file_.isOpen() || failed()) return;
  // Reads are most of the events, and most of them fold into the last one.
  if (const auto* read = event.as<Event::In>()) {
    in(event.t, *read);
    return;
  }
  std::visit(
      [&](const auto& what) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(what)>, Event::In>) {
          flushPendingIn();
          startLine(event.t, event.name());
          appendFields(line_, what);
          endLine();
        }
      },
      event.what);
  // The end is kept whole even when the run is killed right after it.
  if (event.as<Event::End>()) sync();
}

void TraceWriter::startLine(machine::Nanoseconds t, std::string_view ev) {
  line_.clear();
  line_ += "{\"t\":";
  appendNumber(line_, t / 1'000'000'000);
  // The microseconds, six digits.
  char micro[6];
  int64_t rest = t % 1'000'000'000 / 1000;
  for (int i = 5; i >= 0; --i) {
    micro[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  line_ += '.';
  line_.append(micro, sizeof micro);
  line_ += ",\"ev\":\"";
  line_ += ev;
  line_ += '"';
}

void TraceWriter::endLine() {
  line_ += "}\n";
  check(file_.write(line_.data(), line_.size()));
}

void TraceWriter::flushPendingIn() {
  if (!in_pending_ || !file_.isOpen() || failed()) return;
  in_pending_ = false;
  startLine(in_t_, "in");
  line_ += ",\"port\":";
  appendHex(line_, in_port_);
  line_ += ",\"value\":";
  appendHex(line_, in_value_);
  line_ += ",\"count\":";
  appendNumber(line_, in_count_);
  endLine();
}

// The reads fold into one event, so only the first one's time matters.
void TraceWriter::in(machine::Nanoseconds t, const Event::In& in) {
  if (in.count == 0) return;
  if (in_pending_ && in_port_ == in.port && in_value_ == in.value) {
    in_count_ += in.count;
    return;
  }
  flushPendingIn();
  in_pending_ = true;
  in_t_ = t;
  in_port_ = in.port;
  in_value_ = in.value;
  in_count_ = in.count;
}

}  // namespace morvo::host
