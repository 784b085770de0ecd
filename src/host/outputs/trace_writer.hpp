#pragma once

#include <string>

#include "host/outputs/output_file.hpp"
#include "machine/trace_sink.hpp"

namespace morvo::host {

// The event trace as JSON Lines. Consecutive reads of one port with one
// value fold into one `in` event with their count. When the file cannot be
// written, that is said once and the trace stops; the run goes on.
class TraceWriter : public machine::TraceSink {
 public:
  TraceWriter() = default;
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool open(const std::string& path);
  // Writes out what is buffered, so that a run killed outright leaves the
  // trace whole up to here.
  void sync();
  void close();
  // Begins the trace again for a run that starts again from power-on;
  // false when the trace cannot be rewritten (it goes to a pipe).
  bool rewind();
  // True once a write or the close failed.
  bool failed() const { return file_.failed(); }

  void start(machine::Nanoseconds t, const std::string& time_of_day) override;
  void mode(machine::Nanoseconds t, uint8_t mode) override;
  void clear(machine::Nanoseconds t) override;
  void print(machine::Nanoseconds t, int row, int col, int colour, const std::string& text,
             bool line_end) override;
  void out(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void in(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void inRepeated(machine::Nanoseconds first, machine::Nanoseconds every_ns, uint16_t port,
                  uint8_t value, uint64_t count) override;
  void open(machine::Nanoseconds t, const std::string& name, int number) override;
  void block(machine::Nanoseconds t, int step, int x, int y, float clock1, float clock2) override;
  void key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) override;
  void message(machine::Nanoseconds t, const std::string& text) override;
  void end(machine::Nanoseconds t, const std::string& reason) override;

  // JSON string literal of a byte string: bytes above 7Fh as \u00XX.
  static std::string quoted(const std::string& text);

 private:
  // One event, after any folded reads that came before it.
  void line(machine::Nanoseconds t, const char* ev, const std::string& fields);
  void write(machine::Nanoseconds t, const char* ev, const std::string& fields);
  void flushPendingIn();
  // Says the first failure of the file once.
  void check(bool written);

  OutputFile file_;
  bool reported_ = false;
  bool in_pending_ = false;
  machine::Nanoseconds in_t_ = 0;
  uint16_t in_port_ = 0;
  uint8_t in_value_ = 0;
  uint64_t in_count_ = 0;
};

}  // namespace morvo::host
