#include "host/launcher.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/presentation.hpp"
#include "host/capture_recorder.hpp"
#include "host/headless_host.hpp"
#include "host/machine_setup.hpp"
#include "host/options.hpp"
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
  // False when the recording could not be written.
  bool finish(machine::Nanoseconds end_ns) {
    if (capture) capture->finish();
    return !recording || recording->finish(end_ns);
  }
};

bool addCapture(Frontends& frontends, const std::string& directory) {
  frontends.capture = std::make_unique<CaptureRecorder>(directory, *frontends.host);
  if (frontends.capture->ready()) return true;
  frontends.capture.reset();
  return false;
}

// The window host when one is wanted and can be opened; else the headless
// host, which without a capture of its own writes one where the person can
// find what the window would have shown.
Frontends chooseFrontends(const HostOptions& options, const WindowOpener& openWindow) {
  Frontends frontends;
  std::string reason;
  if (!options.headless) frontends.host = openWindow(options, reason);
  const bool fell_back = !options.headless && !frontends.host;
  frontends.headless = !frontends.host;
  if (frontends.headless) frontends.host = std::make_unique<HeadlessHost>();

  const std::string capture_dir =
      options.capture_dir.empty() && fell_back ? kFallbackCaptureDirectory : options.capture_dir;
  const bool captured = !capture_dir.empty() && addCapture(frontends, capture_dir);
  if (fell_back) {
    std::fprintf(stderr, "morvo: no window could be opened (%s); running headless, %s %s/\n",
                 reason.c_str(), captured ? "capture in" : "no capture: cannot write",
                 capture_dir.c_str());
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
  std::string error;
  const auto parsed = parseOptions(args, error);
  if (!parsed) return usageError(error);
  const HostOptions& options = *parsed;
  if (options.help) {
    std::fputs(helpText().c_str(), stdout);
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

  const auto config = machineConfig(options, environment, error);
  if (!config) return usageError(error);
  machine::Machine pc(*config);
  if (!options.stdin_file.empty() && !pc.standardInput().redirectFrom(options.stdin_file)) {
    return usageError("--stdin: cannot read " + options.stdin_file);
  }
  TraceWriter trace;
  if (!options.trace_file.empty()) {
    if (!trace.open(options.trace_file))
      return usageError("--trace: cannot write " + options.trace_file);
    pc.setTrace(&trace);
  }
  if (!options.capture_dir.empty() && !CaptureRecorder::makeDirectory(options.capture_dir)) {
    return usageError("--capture: cannot write to " + options.capture_dir);
  }
  Frontends frontends = chooseFrontends(options, openWindow);
  if (recording) {
    frontends.recording =
        recorder.start(recordRun(options, frontends.headless), frontends.outermost(), error);
    if (!frontends.recording) return usageError("--record: " + error);
  }

  pc.setFrontend(&frontends.outermost());
  int exit_code = platform::exitCodeFor(app::runPresentation(pc));
  pc.setFrontend(nullptr);
  if (!frontends.finish(pc.now()) && exit_code == 0) exit_code = kWriteErrorExitCode;
  trace.close();
  return exit_code;
}

}  // namespace morvo::host
