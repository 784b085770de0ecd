#pragma once

#include <functional>
#include <string>
#include <string_view>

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

  // Opens the trace's file ("-" for the standard output), emptied; false
  // when it cannot be opened (the reason in file()).
  bool open(const std::string& path);
  // The same in two steps, so that a run refused in between changes
  // nothing: prepare() opens the file and leaves it as it is, begin()
  // empties it. A trace prepared and never begun is closed unwritten, and
  // removed when prepare() made it.
  bool prepare(const std::string& path);
  void begin();
  // Called once when the trace's file is a pipe that nobody reads any
  // more: the host ends the run then, as a command in a pipeline ends.
  void onBrokenPipe(std::function<void()> broken) { on_broken_pipe_ = std::move(broken); }
  // Writes out what is buffered, so that a run killed outright leaves the
  // trace whole up to here.
  void sync();
  // Writes out what is buffered and closes the file. Without the memory to
  // write a pending line, the trace ends with the line before it.
  void close();
  // Begins the trace again for a run that starts again from power-on;
  // false when the trace cannot be rewritten (it goes to a pipe).
  bool rewind();
  // True once a write or the close failed.
  bool failed() const { return file_.failed(); }
  const OutputFile& file() const { return file_; }

  void event(const machine::TraceEvent& event) override;

  // JSON string literal of a byte string: bytes above 7Fh as \u00XX.
  static std::string quoted(const std::string& text);

 private:
  // Folds the reads into the pending ones where it can.
  void in(machine::Nanoseconds t, const machine::TraceEvent::In& in);
  // A line is made in line_, one field after another, and written whole.
  void startLine(machine::Nanoseconds t, std::string_view ev);
  void endLine();
  void flushPendingIn();
  // Says the first failure of the file once.
  void check(bool written);

  OutputFile file_;
  std::string line_;
  bool begun_ = false;
  std::function<void()> on_broken_pipe_;
  bool reported_ = false;
  bool in_pending_ = false;
  machine::Nanoseconds in_t_ = 0;
  uint16_t in_port_ = 0;
  uint8_t in_value_ = 0;
  uint64_t in_count_ = 0;
};

}  // namespace morvo::host
