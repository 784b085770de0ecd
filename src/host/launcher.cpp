#include "host/launcher.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/intro_sequence.hpp"
#include "app/presentation.hpp"
#include "gif/gif_state.hpp"
#include "host/capture_directory.hpp"
#include "host/capture_recorder.hpp"
#include "host/exit_status.hpp"
#include "host/headless_host.hpp"
#include "host/machine_setup.hpp"
#include "host/options.hpp"
#include "host/output_paths.hpp"
#include "host/run_watch.hpp"
#include "host/stop_signals.hpp"
#include "host/trace_writer.hpp"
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

// The frontends of a run, innermost first: the host that shows and plays,
// and the sinks stacked in front of it. The machine talks to the outermost.
struct Frontends {
  std::unique_ptr<machine::Frontend> host;
  std::unique_ptr<CaptureRecorder> capture;
  std::unique_ptr<RecordingFrontend> recording;
  bool headless = false;

  machine::Frontend& outermost() {
    if (recording) return *recording;
    if (capture) return *capture;
    return *host;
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

// Registers the files a capture into `directory` writes; false (with the
// reason) when one of them is a file the run reads or writes already.
bool addCaptureOutputs(OutputPaths& paths, const std::string& what,
                       const std::filesystem::path& directory, std::string& error) {
  for (const std::filesystem::path& file : CaptureDirectory::filesIn(directory)) {
    if (!paths.addOutput(what, file, error)) return false;
  }
  return true;
}

// Gathers the files the run reads and writes; false (with the reason) when
// an output is one of the files read or written already.
bool checkOutputPaths(const HostOptions& options, const std::filesystem::path& current_directory,
                      OutputPaths& paths, std::string& error) {
  paths.addInput("the sound", current_directory / app::kSoundFile);
  paths.addInput("the picture", current_directory / gif::kPictureFileName);
  if (options.stdin_file == "-") {
    paths.addStandardInput("--stdin");
  } else if (!options.stdin_file.empty()) {
    paths.addInput("--stdin", options.stdin_file);
  }
  if (!options.trace_file.empty() && !paths.addOutput("--trace", options.trace_file, error)) {
    return false;
  }
  if (!options.capture_dir.empty() &&
      !addCaptureOutputs(paths, "--capture", options.capture_dir, error)) {
    return false;
  }
  return options.record.file.empty() || paths.addOutput("--record", options.record.file, error);
}

// The capture the no-window fallback writes where the person can find what
// the window would have shown; nothing, with the reason, when it cannot.
std::optional<CaptureDirectory> fallbackCapture(OutputPaths& paths,
                                                const std::filesystem::path& directory,
                                                std::string& error) {
  if (!addCaptureOutputs(paths, "the capture", directory, error)) return std::nullopt;
  return CaptureDirectory::claim(directory, error);
}

// The window host when one is wanted and can be opened; else the headless
// host, which without a capture of its own writes one in the current
// directory.
Frontends chooseFrontends(const HostOptions& options, const WindowOpener& openWindow,
                          std::optional<CaptureDirectory> capture, OutputPaths& paths) {
  Frontends frontends;
  std::string reason;
  if (!options.headless) frontends.host = openWindow(options, reason);
  const bool fell_back = !options.headless && !frontends.host;
  frontends.headless = !frontends.host;
  if (frontends.headless) frontends.host = std::make_unique<HeadlessHost>();

  if (fell_back) {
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
  }
  if (capture) {
    frontends.capture = std::make_unique<CaptureRecorder>(std::move(*capture), *frontends.host);
  }
  return frontends;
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
    std::fputs((helpText() + exitStatusText()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("morvo %s\n", MORVO_VERSION);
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
  machine::Machine pc(*config);
  if (!options.stdin_file.empty() && !pc.standardInput().redirectFrom(options.stdin_file)) {
    return usageError("--stdin: cannot read " + options.stdin_file);
  }
  std::optional<CaptureDirectory> capture;
  if (!options.capture_dir.empty()) {
    capture = CaptureDirectory::claim(options.capture_dir, error);
    if (!capture) return usageError("--capture: " + error);
  }
  // The trace is opened last: opening it empties it.
  TraceWriter trace;
  if (!options.trace_file.empty()) {
    if (!trace.open(options.trace_file))
      return usageError("--trace: cannot write " + options.trace_file);
    pc.setTrace(&trace);
  }
  Frontends frontends = chooseFrontends(options, openWindow, std::move(capture), paths);
  if (recording) {
    frontends.recording =
        recorder.start(recordRun(options, frontends.headless), frontends.outermost(), error);
    if (!frontends.recording) return usageError("--record: " + error);
  }
  RunWatch watch(frontends.outermost(), [&] {
    trace.sync();
    frontends.sync();
  });

  pc.setFrontend(&watch);
  const platform::EndReason reason = app::runPresentation(pc);
  pc.setFrontend(nullptr);
  const bool recorded = frontends.finish(pc.now(), reason);
  trace.close();
  if (reason == platform::EndReason::signal) {
    std::fprintf(stderr, "morvo: stopped by %s; the outputs are finished\n",
                 signalName(caughtStopSignal()).c_str());
  } else if (reason == platform::EndReason::displayLost) {
    std::fprintf(stderr, "morvo: the display was lost; the outputs are finished\n");
  }
  return exitStatusFor(reason, caughtStopSignal(),
                       trace.failed() || frontends.captureFailed() || !recorded);
}

}  // namespace morvo::host
