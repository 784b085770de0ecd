#include "host/outputs/trace_writer.hpp"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace morvo::host {

namespace {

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

void TraceWriter::line(machine::Nanoseconds t, const char* ev, const std::string& fields) {
  if (!file_.isOpen() || failed()) return;
  flushPendingIn();
  write(t, ev, fields);
}

void TraceWriter::write(machine::Nanoseconds t, const char* ev, const std::string& fields) {
  char head[64];
  std::snprintf(head, sizeof head, "{\"t\":%" PRId64 ".%06" PRId64 ",\"ev\":\"%s\"",
                t / 1'000'000'000, t % 1'000'000'000 / 1000, ev);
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

void TraceWriter::start(machine::Nanoseconds t, const std::string& time_of_day) {
  line(t, "start", ",\"time_of_day\":" + quoted(time_of_day));
}

void TraceWriter::mode(machine::Nanoseconds t, uint8_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", mode);
  line(t, "mode", std::string(",\"mode\":\"") + text + "\"");
}

void TraceWriter::clear(machine::Nanoseconds t) {
  line(t, "clear", "");
}

void TraceWriter::print(machine::Nanoseconds t, int row, int col, int colour,
                        const std::string& text, bool line_end) {
  line(t, "print",
       ",\"row\":" + std::to_string(row) + ",\"col\":" + std::to_string(col) +
           ",\"colour\":" + std::to_string(colour) + ",\"text\":" + quoted(text) +
           ",\"line_end\":" + (line_end ? "true" : "false"));
}

void TraceWriter::out(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  line(t, "out", ",\"port\":" + hex(port) + ",\"value\":" + hex(value));
}

void TraceWriter::in(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  inRepeated(t, 0, port, value, 1);
}

// The reads fold into one event, so only the first one's time matters.
void TraceWriter::inRepeated(machine::Nanoseconds first, machine::Nanoseconds /*every_ns*/,
                             uint16_t port, uint8_t value, uint64_t count) {
  if (count == 0 || !file_.isOpen() || failed()) return;
  if (in_pending_ && in_port_ == port && in_value_ == value) {
    in_count_ += count;
    return;
  }
  flushPendingIn();
  in_pending_ = true;
  in_t_ = first;
  in_port_ = port;
  in_value_ = value;
  in_count_ = count;
}

void TraceWriter::open(machine::Nanoseconds t, const std::string& name, int number) {
  line(t, "open", ",\"name\":" + quoted(name) + ",\"number\":" + std::to_string(number));
}

void TraceWriter::block(machine::Nanoseconds t, int step, int x, int y, float clock1,
                        float clock2) {
  line(t, "block",
       ",\"step\":" + std::to_string(step) + ",\"x\":" + std::to_string(x) +
           ",\"y\":" + std::to_string(y) + ",\"clock\":[" + exactFloat(clock1) + "," +
           exactFloat(clock2) + "]");
}

void TraceWriter::key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) {
  std::string list;
  for (const uint8_t c : codes) {
    if (!list.empty()) list += ',';
    list += std::to_string(c);
  }
  line(t, "key", ",\"key\":[" + list + "]");
}

void TraceWriter::message(machine::Nanoseconds t, const std::string& text) {
  line(t, "message", ",\"text\":" + quoted(text));
}

void TraceWriter::end(machine::Nanoseconds t, const std::string& reason) {
  line(t, "end", ",\"reason\":" + quoted(reason));
  sync();
}

}  // namespace morvo::host
