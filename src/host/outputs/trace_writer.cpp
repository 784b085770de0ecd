#include "host/outputs/trace_writer.hpp"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <type_traits>
#include <variant>

namespace morvo::host {

namespace {

using Event = machine::TraceEvent;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "\"0x%X\"", value);
  return text;
}

// Enough digits to give back the exact single-precision value.
std::string exactFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// The fields of each kind after `t` and `ev`, in the trace file's order.
std::string fieldsOf(const Event::Start& start) {
  return ",\"time_of_day\":" + TraceWriter::quoted(start.time_of_day);
}

std::string fieldsOf(const Event::Mode& mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", mode.mode);
  return std::string(",\"mode\":\"") + text + "\"";
}

std::string fieldsOf(const Event::Clear&) {
  return "";
}

std::string fieldsOf(const Event::Print& print) {
  return ",\"row\":" + std::to_string(print.row) + ",\"col\":" + std::to_string(print.col) +
         ",\"colour\":" + std::to_string(print.colour) +
         ",\"text\":" + TraceWriter::quoted(print.text) +
         ",\"line_end\":" + (print.line_end ? "true" : "false");
}

std::string fieldsOf(const Event::Out& out) {
  return ",\"port\":" + hex(out.port) + ",\"value\":" + hex(out.value);
}

std::string fieldsOf(const Event::Open& open) {
  return ",\"name\":" + TraceWriter::quoted(open.name) +
         ",\"number\":" + std::to_string(open.number);
}

std::string fieldsOf(const Event::Block& block) {
  return ",\"step\":" + std::to_string(block.step) + ",\"x\":" + std::to_string(block.x) +
         ",\"y\":" + std::to_string(block.y) + ",\"clock\":[" + exactFloat(block.clock1) + "," +
         exactFloat(block.clock2) + "]";
}

std::string fieldsOf(const Event::Key& key) {
  std::string list;
  for (const uint8_t c : key.codes) {
    if (!list.empty()) list += ',';
    list += std::to_string(c);
  }
  return ",\"key\":[" + list + "]";
}

std::string fieldsOf(const Event::Message& message) {
  return ",\"text\":" + TraceWriter::quoted(message.text);
}

std::string fieldsOf(const Event::End& end) {
  return ",\"reason\":" + TraceWriter::quoted(end.reason);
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
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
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
          line(event.t, event.name(), fieldsOf(what));
        }
      },
      event.what);
  // The end is kept whole even when the run is killed right after it.
  if (event.as<Event::End>()) sync();
}

void TraceWriter::line(machine::Nanoseconds t, std::string_view ev, const std::string& fields) {
  flushPendingIn();
  write(t, ev, fields);
}

void TraceWriter::write(machine::Nanoseconds t, std::string_view ev, const std::string& fields) {
  char head[64];
  std::snprintf(head, sizeof head, "{\"t\":%" PRId64 ".%06" PRId64 ",\"ev\":\"%.*s\"",
                t / 1'000'000'000, t % 1'000'000'000 / 1000, static_cast<int>(ev.size()),
                ev.data());
  const std::string text = head + fields + "}\n";
  check(file_.write(text.data(), text.size()));
}

void TraceWriter::flushPendingIn() {
  if (!in_pending_ || !file_.isOpen() || failed()) return;
  in_pending_ = false;
  write(in_t_, "in",
        ",\"port\":" + hex(in_port_) + ",\"value\":" + hex(in_value_) +
            ",\"count\":" + std::to_string(in_count_));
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
