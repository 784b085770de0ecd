#pragma once

#include <string>
#include <string_view>

#include "host/output_file.hpp"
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
  // True once a write or the close failed.
  bool failed() const { return file_.failed(); }

  void event(const machine::TraceEvent& event) override;

  // JSON string literal of a byte string: bytes above 7Fh as \u00XX.
  static std::string quoted(const std::string& text);

 private:
  // Folds the reads into the pending ones where it can.
  void in(machine::Nanoseconds t, const machine::TraceEvent::In& in);
  // One event, after any folded reads that came before it.
  void line(machine::Nanoseconds t, std::string_view ev, const std::string& fields);
  void write(machine::Nanoseconds t, std::string_view ev, const std::string& fields);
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
