#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "host/cli/options.hpp"
#include "host/outputs/frontend_wrapper.hpp"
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
  // The emulated time the video begins at: its first frame shows the
  // screen as it stood then.
  machine::Nanoseconds start_ns = 0;
};

// A sink that writes the run as a video, in front of the frontend that
// shows and plays it.
class RecordingFrontend : public FrontendWrapper {
 public:
  using FrontendWrapper::FrontendWrapper;
  // Completes the file up to the run's emulated time `end_ns`, the end of
  // a run that ended for `reason`, and says in one line what was written;
  // false when the file could not be written (said on standard error when
  // it happened).
  virtual bool finish(machine::Nanoseconds end_ns, platform::EndReason reason) = 0;
};

// A recording opened before the run: its encoder and its file. One that
// is never attached leaves no file behind.
class RecordingFile {
 public:
  virtual ~RecordingFile() = default;
};

// The recorder a host links in; the launcher itself never sees the video
// libraries.
struct Recorder {
  // What keeps the recording from being made (an unknown extension, a
  // missing codec, a path that cannot be written), found without opening
  // anything; empty when nothing does.
  std::function<std::string(const RecordSettings& settings)> check;
  // Opens the encoder, then the file (a FIFO waits here for its reader);
  // nothing, with the reason in `error`, when either fails or another
  // running morvo writes the file.
  std::function<std::unique_ptr<RecordingFile>(const RecordSettings& settings, std::string& error)>
      open;
  // Stands the opened recording in front of `inner`.
  std::function<std::unique_ptr<RecordingFrontend>(std::unique_ptr<RecordingFile> file,
                                                   const RecordRun& run, machine::Frontend& inner)>
      attach;
};

// The file a recording into `file` makes: the file a symbolic link names,
// else `file` itself.
inline std::filesystem::path recordingTarget(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  std::filesystem::path target = std::filesystem::read_symlink(file, ec);
  if (ec) return file;
  if (target.is_relative()) target = file.parent_path() / target;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : resolved;
}

// A recording into a file (not a FIFO or a device) is written under this
// name beside it, and takes its own name only when it is whole.
inline std::filesystem::path partialRecordingPath(const std::filesystem::path& file) {
  std::filesystem::path partial = recordingTarget(file);
  partial += ".part";
  return partial;
}

}  // namespace morvo::host
