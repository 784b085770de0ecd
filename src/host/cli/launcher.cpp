#include "host/cli/launcher.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/intro_sequence.hpp"
#include "app/presentation.hpp"
#include "gif/gif_state.hpp"
#include "host/cli/convert_command.hpp"
#include "host/cli/exit_status.hpp"
#include "host/cli/machine_setup.hpp"
#include "host/cli/options.hpp"
#include "host/cli/path_checks.hpp"
#include "host/cli/stop_signals.hpp"
#include "host/cli/version_text.hpp"
#include "host/outputs/capture_directory.hpp"
#include "host/outputs/capture_recorder.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/outputs/output_paths.hpp"
#include "host/outputs/recording.hpp"
#include "host/outputs/trace_writer.hpp"
#include "host/session/run_settings.hpp"
#include "host/session/session.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

namespace {

constexpr const char* kFallbackCaptureDirectory = "morvo-capture";
// How long the presentation runs when no key ends it, for the progress line
// of a recording.
constexpr double kUsualLength_s = 31.5;

int usageError(const std::string& message) {
  std::fprintf(stderr, "morvo: %s\n", message.c_str());
  return kUsageExitCode;
}

// The sinks of a run, innermost first, in front of a frontend that shows
// nothing: the session hands them the outermost.
struct Sinks {
  HeadlessHost nothing;
  std::unique_ptr<CaptureRecorder> capture;
  std::unique_ptr<RecordingFrontend> recording;

  machine::Frontend& outermost() {
    if (recording) return *recording;
    if (capture) return *capture;
    return nothing;
  }
  void sync() {
    if (capture) capture->sync();
  }
  // False when the recording could not be written.
  bool finish(machine::Nanoseconds end_ns, platform::EndReason reason) {
    if (capture) capture->finish();
    return !recording || recording->finish(end_ns, reason);
  }
  bool captureFailed() const { return capture && capture->failed(); }
};

// Registers the files a capture into `directory` writes, and the directory
// itself; false (with the reason) when one of them is a file the run reads
// or writes already.
bool addCaptureOutputs(OutputPaths& paths, const std::string& what,
                       const std::filesystem::path& directory, std::string& error) {
  if (!paths.addOutputDirectory(what, directory, false, error) ||
      !paths.addOutputDirectory(what, directory / "frames", true, error)) {
    return false;
  }
  for (const std::filesystem::path& file : CaptureDirectory::filesIn(directory)) {
    if (!paths.addOutput(what, file, error)) return false;
  }
  return true;
}

// Gathers the files the run reads and writes; false (with the reason) when
// one cannot be read or written, or an output is one of the files read or
// written already.
bool checkOutputPaths(const HostOptions& options, const std::filesystem::path& current_directory,
                      OutputPaths& paths, std::string& error) {
  paths.addInput("the sound", current_directory / app::kSoundFile);
  paths.addInput("the picture", current_directory / gif::kPictureFileName);
  if (options.stdin_file == "-") {
    paths.addStandardInput("--stdin");
  } else if (!options.stdin_file.empty()) {
    if (const std::string reason = whyUnreadable(options.stdin_file); !reason.empty()) {
      error = "--stdin: cannot read " + options.stdin_file + ": " + reason;
      return false;
    }
    paths.addInput("--stdin", options.stdin_file);
  }
  if (!options.replay_file.empty()) {
    if (const std::string reason = whyUnreadable(options.replay_file); !reason.empty()) {
      error = "--replay: cannot read " + options.replay_file + ": " + reason;
      return false;
    }
    paths.addInput("--replay", options.replay_file);
  }
  if (!options.trace_file.empty()) {
    if (options.trace_file != "-") {
      if (const std::string reason = whyUnwritable(options.trace_file); !reason.empty()) {
        error = "--trace: cannot write " + options.trace_file + ": " + reason;
        return false;
      }
    }
    if (!paths.addOutput("--trace", options.trace_file, error)) return false;
  }
  if (!options.capture_dir.empty()) {
    if (const std::string reason = whyNoDirectory(options.capture_dir); !reason.empty()) {
      error = "--capture: cannot write to " + options.capture_dir + ": " + reason;
      return false;
    }
    if (!addCaptureOutputs(paths, "--capture", options.capture_dir, error)) return false;
  }
  if (!options.save_run_file.empty()) {
    if (const std::string reason = whyUnwritable(options.save_run_file); !reason.empty()) {
      error = "--save-run: cannot write " + options.save_run_file + ": " + reason;
      return false;
    }
    if (!paths.addOutput("--save-run", options.save_run_file, error)) return false;
  }
  return options.record.file.empty() ||
         (paths.addOutput("--record", options.record.file, error) &&
          paths.addOutput("--record", partialRecordingPath(options.record.file), error));
}

// A stop signal that came while an open waited (a FIFO with nobody at its
// other end): the run ends before it began, as a command stopped there
// would, with nothing written.
int stoppedBeforeTheRun() {
  return kSignalExitBase + caughtStopSignal();
}

// The capture the no-window fallback writes where the person can find what
// the window would have shown; nothing, with the reason, when it cannot.
std::optional<CaptureDirectory> fallbackCapture(OutputPaths& paths,
                                                const std::filesystem::path& directory,
                                                std::string& error) {
  if (!addCaptureOutputs(paths, "the capture", directory, error)) return std::nullopt;
  return CaptureDirectory::claim(directory, error);
}

// The window when one is wanted and can be opened; else nothing, and a run
// that wanted one writes a capture in the current directory unless it has
// its own.
std::unique_ptr<LiveHost> chooseWindow(const HostOptions& options, const WindowOpener& openWindow,
                                       std::optional<CaptureDirectory>& capture,
                                       OutputPaths& paths) {
  if (options.headless) return nullptr;
  std::string reason;
  std::unique_ptr<LiveHost> window = openWindow(options, reason);
  if (window) return window;
  std::string refusal;
  if (!capture) {
    std::error_code ec;
    capture =
        fallbackCapture(paths, std::filesystem::absolute(kFallbackCaptureDirectory, ec), refusal);
  }
  const std::string where =
      capture ? "capture in " + capture->path().string() + "/" : "no capture: " + refusal;
  std::fprintf(stderr, "morvo: no window could be opened (%s); running headless, %s\n",
               reason.c_str(), where.c_str());
  return nullptr;
}

// Whether a window's run may go back: the trace is written anew from
// power-on, but a capture, a recording or redirected input cannot follow.
bool mayRewind(const HostOptions& options, const Sinks& sinks, TraceWriter& trace,
               std::string& refusal) {
  if (sinks.capture || sinks.recording) {
    refusal = "a capture or recording follows the run forward only";
    return false;
  }
  if (!options.stdin_file.empty()) {
    refusal = "redirected standard input cannot be read again";
    return false;
  }
  if (!trace.rewind()) {
    refusal = "the trace goes to a pipe and cannot be written again";
    return false;
  }
  return true;
}

RecordRun recordRun(const HostOptions& options, bool headless) {
  RecordRun run{.settings = options.record, .show_progress = headless};
  // A key typed after the credits keeps the run going until then.
  run.expected_s = kUsualLength_s;
  for (const auto& key : options.keys) {
    run.expected_s = std::max(run.expected_s, machine::toSeconds(key.at));
  }
  return run;
}

}  // namespace

int launch(const std::vector<std::string>& args, char** environment, const WindowOpener& openWindow,
           const Recorder& recorder) {
  catchStopSignals();
  std::string error;
  const auto parsed = parseOptions(args, error);
  if (!parsed) return usageError(error);
  const HostOptions& options = *parsed;
  if (options.help) {
    std::fputs((helpText() + convertCommandsHelp() + exitStatusText()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(versionText().c_str(), stdout);
    return 0;
  }
  const bool recording = !options.record.file.empty();
  if (recording) {
    if (!recorder.check) return usageError("--record: this build cannot record video");
    const std::string problem = recorder.check(options.record);
    if (!problem.empty()) return usageError("--record: " + problem);
  }

  // Every option and every output path is checked before any output is
  // opened, so that a refused run leaves every file as it was.
  const auto config = machineConfig(options, environment, error);
  if (!config) return usageError(error);
  OutputPaths paths;
  if (!checkOutputPaths(options, config->current_directory, paths, error)) {
    return usageError(error);
  }
  std::optional<RunFile> replay;
  if (!options.replay_file.empty()) {
    replay = loadRunFile(options, error);
    if (!replay) return usageError("--replay: " + error);
  }
  if (options.until_ns && *options.until_ns <= options.seek_ns && options.seek_ns > 0) {
    return usageError("--until: the run would end before the view starts at --seek");
  }
  // Then every file is opened, the input first, and each output in a way
  // that a refusal of a later one undoes: the trace is emptied, and the
  // capture directory made, only once all the others are open.
  Session session(sessionSettings(options, *config, replay));
  if (!options.stdin_file.empty() &&
      !session.machine().standardInput().redirectFrom(options.stdin_file)) {
    const int reason = errno;
    if (caughtStopSignal() != 0) return stoppedBeforeTheRun();
    return usageError("--stdin: cannot read " + options.stdin_file + ": " + std::strerror(reason));
  }
  TraceWriter trace;
  if (!options.trace_file.empty() && !trace.prepare(options.trace_file)) {
    if (caughtStopSignal() != 0) return stoppedBeforeTheRun();
    return usageError("--trace: cannot write " + options.trace_file + ": " +
                      trace.file().failure());
  }
  std::unique_ptr<RecordingFile> recording_file;
  if (recording) {
    recording_file = recorder.open(options.record, error);
    if (!recording_file) {
      if (caughtStopSignal() != 0) return stoppedBeforeTheRun();
      return usageError("--record: " + error);
    }
  }
  std::optional<CaptureDirectory> capture;
  if (!options.capture_dir.empty()) {
    capture = CaptureDirectory::claim(options.capture_dir, error);
    if (!capture) return usageError("--capture: " + error);
  }
  if (!options.trace_file.empty()) {
    // The trace's own pipe, closed, ends the run as SIGPIPE ends a command
    // in a pipeline.
    trace.onBrokenPipe([] { stopAsSignal(SIGPIPE); });
    trace.begin();
    session.setTrace(&trace);
  }
  std::unique_ptr<LiveHost> window = chooseWindow(options, openWindow, capture, paths);
  Sinks sinks;
  if (capture) {
    sinks.capture = std::make_unique<CaptureRecorder>(std::move(*capture), sinks.nothing);
  }
  if (recording_file) {
    RecordRun run = recordRun(options, !window);
    run.start_ns = options.seek_ns;
    sinks.recording = recorder.attach(std::move(recording_file), run, sinks.outermost());
  }
  session.setSinks(&sinks.outermost());
  session.setHooks({.stop_requested = []() -> std::optional<machine::HostQuit::Cause> {
                      if (caughtStopSignal() == 0) return std::nullopt;
                      return machine::HostQuit::Cause::signal;
                    },
                    .sync_outputs =
                        [&] {
                          trace.sync();
                          sinks.sync();
                        }});
  // The run's failure message or error report, for the person at the
  // window; standard error has it as it comes.
  std::string end_message;
  platform::setMessageSink([&end_message](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!end_message.empty()) end_message += "\n";
    end_message += line;
  });
  if (window) {
    session.makeLive();
    session.setRewindable(
        [&](std::string& refusal) { return mayRewind(options, sinks, trace, refusal); });
    window->run(session);
  } else {
    session.runToEnd();
  }
  platform::setMessageSink(nullptr);
  const platform::EndReason reason = session.endReason();
  const bool recorded = sinks.finish(session.now(), reason);
  trace.close();
  if (!options.save_run_file.empty()) {
    if (!saveRunFile(runFileOf(session), options.save_run_file, error)) {
      std::fprintf(stderr, "morvo: --save-run: cannot write %s: %s\n",
                   options.save_run_file.c_str(), error.c_str());
    } else {
      std::fprintf(stderr, "morvo: run saved as %s\n", options.save_run_file.c_str());
    }
  }
  if (reason == platform::EndReason::signal && caughtStopSignal() != 0) {
    std::fprintf(stderr, "morvo: stopped by %s; the outputs are finished\n",
                 signalName(caughtStopSignal()).c_str());
  } else if (reason == platform::EndReason::displayLost && !replay) {
    std::fprintf(stderr, "morvo: the display was lost; the outputs are finished\n");
  }
  // Once every output is finished: the person may take their time.
  if (window && !end_message.empty() &&
      (reason == platform::EndReason::failure || reason == platform::EndReason::error)) {
    window->showEndMessage(end_message);
  }
  // A replayed run that was stopped from outside ends where it did, and
  // well: nothing stopped this one.
  const bool replayed_stop =
      replay && caughtStopSignal() == 0 &&
      (reason == platform::EndReason::signal || reason == platform::EndReason::displayLost);
  return exitStatusFor(replayed_stop ? platform::EndReason::normal : reason, caughtStopSignal(),
                       trace.failed() || sinks.captureFailed() || !recorded);
}

}  // namespace morvo::host
