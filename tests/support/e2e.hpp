#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scratch_directory.hpp"

namespace morvo::test {

// One run of the morvo binary.
struct BinaryRun {
  int exit_code = -1;
  std::string standard_error;
  std::string standard_output;
};

// Runs MORVO_BINARY with `args`; `environment` replaces the child's
// environment entirely (NAME=value entries). Standard input is /dev/null;
// the working directory is `working_directory` when it is given.
BinaryRun runBinary(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {"PATH=/usr/bin:/bin"},
                    const std::filesystem::path& working_directory = {});

// A run of the binary that goes on while the test looks at it: its
// standard input is a pipe that the test holds open, so a run that reads
// it waits there.
class RunningBinary {
 public:
  RunningBinary(const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {"PATH=/usr/bin:/bin"},
                const std::filesystem::path& working_directory = {});
  ~RunningBinary();
  RunningBinary(const RunningBinary&) = delete;
  RunningBinary& operator=(const RunningBinary&) = delete;

  void signal(int signal_number) const;
  // Sends the signal to one of the run's threads other than its first, as
  // the kernel may deliver a signal sent to the process; false when the run
  // has no other thread.
  bool signalAnotherThread(int signal_number) const;
  pid_t pid() const { return pid_; }
  // Reads one line of the run's standard output, then stops reading it for
  // good: the run's next write there meets a broken pipe.
  std::string readLineThenClose();
  // Stops reading the run's standard error for good, as a pipeline whose
  // reader ended does.
  void closeStandardError();
  // Whether the run waits in an open of a FIFO for its other end.
  bool waitsForAFifo() const;
  // Waits for the run to end; its standard input stays open until then.
  BinaryRun finish();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
};

// Looks every few milliseconds until `ready` holds, for at most a minute:
// a safety net for a run that never gets there, not a measure of time.
bool waitFor(const std::function<bool()>& ready);

// A headless run that reads its files from `data`, captures to `capture`
// and traces to `trace`, its clock starting at noon.
std::vector<std::string> headlessArgs(const std::filesystem::path& data,
                                      const std::filesystem::path& capture,
                                      const std::filesystem::path& trace);

// One of the repository's shipped assets.
inline std::filesystem::path shippedAsset(const std::string& name) {
  return std::filesystem::path(MORVO_SOURCE_DIR) / "assets" / name;
}

// A scratch directory with copies of the shipped data files in data/, for a
// run that captures to cap/ and traces to trace.jsonl beside it.
struct ShippedDataScratch {
  ScratchDirectory dir;
  ShippedDataScratch();
  std::filesystem::path data() const { return dir / "data"; }
  std::filesystem::path capture() const { return dir / "cap"; }
  std::filesystem::path trace() const { return dir / "trace.jsonl"; }
};

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path);

// A trace event as its JSON object.
using TraceEvent = nlohmann::json;
// Every line of the trace; a line that is not a JSON object fails the test.
std::vector<TraceEvent> readTrace(const std::filesystem::path& path);
std::vector<TraceEvent> eventsNamed(const std::vector<TraceEvent>& trace, const std::string& ev);
double timeOf(const TraceEvent& e);
// A string field as the byte string it stands for: the trace writes bytes
// above 7Fh as \u00XX.
std::string bytesOf(const TraceEvent& e, const std::string& field);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool operator==(const Image&) const = default;
};
Image readPng(const std::filesystem::path& path);
// The PNG's pixels as RGBA, 4 bytes a pixel; empty when it cannot be read.
std::vector<uint8_t> readRgbaPng(const std::filesystem::path& path, int& width, int& height);
// Writes `pixels`, 3 bytes a pixel (RGB) or 4 with `alpha` (RGBA), as a PNG
// file; false when it cannot.
bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<uint8_t>& pixels, bool alpha);

// A 6-bit DAC component as a captured frame shows it in 8 bits.
inline uint8_t widen(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Capture frames in time order, with their emulated time in ms: a "thenN"
// suffix, or the "-N" of captures made before names sorted by time, orders
// after its millisecond.
struct Frame {
  std::filesystem::path path;
  int64_t ms = 0;
  int index = 0;
};
std::vector<Frame> framesOf(const std::filesystem::path& capture_dir);
// The last frame written at or before `seconds` of emulated time.
Frame frameAt(const std::vector<Frame>& frames, double seconds);

}  // namespace morvo::test
