#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/frontend_wrapper.hpp"
#include "host/options.hpp"
#include "machine/emulated_time.hpp"
#include "platform/program.hpp"

namespace morvo::host {

// What a recording is asked for: the settings from the command line, and
// how it reports while it runs.
struct RecordRun {
  RecordSettings settings;
  // A headless run says on standard error how far it has come.
  bool show_progress = false;
  // The run's expected emulated length, for the progress line.
  double expected_s = 0;
};

// A sink that writes the run as a video, in front of the frontend that
// shows and plays it.
class RecordingFrontend : public FrontendWrapper {
 public:
  using FrontendWrapper::FrontendWrapper;
  // Completes the file up to emulated time `end_ns`, the end of a run that
  // ended for `reason`, and says in one line what was written; false when
  // the file could not be written (said on standard error when it happened).
  virtual bool finish(machine::Nanoseconds end_ns, platform::EndReason reason) = 0;
};

// The recorder a host links in; the launcher itself never sees the video
// libraries.
struct Recorder {
  // What keeps the recording from being made (an unknown extension, a
  // missing codec, a path that cannot be written), found without opening
  // anything; empty when nothing does.
  std::function<std::string(const RecordSettings& settings)> check;
  // Opens the file and stands in front of `inner`; nothing, with the reason
  // in `error`, when the file cannot be opened.
  std::function<std::unique_ptr<RecordingFrontend>(const RecordRun& run, machine::Frontend& inner,
                                                   std::string& error)>
      start;
};

}  // namespace morvo::host
