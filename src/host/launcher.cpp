#include "host/launcher.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/presentation.hpp"
#include "host/capture_recorder.hpp"
#include "host/headless_host.hpp"
#include "host/options.hpp"
#include "host/trace_writer.hpp"
#include "host/window_host.hpp"
#include "machine/machine.hpp"
#include "platform/files.hpp"

namespace morvo::host {

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "morvo: %s\n", message.c_str());
  return kUsageExitCode;
}

double hostTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::string defaultBlaster(const HostOptions& o) {
  if (!o.sound_card) return "";
  char text[32];
  std::snprintf(text, sizeof text, "A%X I7 D%d H5 T6", o.sb_port, o.sb_dma);
  return text;
}

}  // namespace

int launch(const std::vector<std::string>& args, char** environment) {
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

  machine::MachineConfig config;
  config.speed = options.speed;
  config.start_seconds = options.start_seconds ? *options.start_seconds : hostTimeOfDay();
  std::error_code ec;
  config.current_directory =
      options.dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(options.dir);
  if (!std::filesystem::is_directory(config.current_directory, ec)) {
    return usageError("--dir: not a directory: " + config.current_directory.string());
  }
  config.environment =
      machine::DosEnvironment::fromHost(environment, defaultBlaster(options)).entries();
  config.sound_card = options.sound_card;
  config.sb_port = static_cast<uint16_t>(options.sb_port);
  config.sb_dma = options.sb_dma;
  config.keys = options.keys;

  machine::Machine pc(config);
  if (!options.stdin_file.empty() && !pc.standardInput().redirectFrom(options.stdin_file)) {
    return usageError("--stdin: cannot read " + options.stdin_file);
  }
  TraceWriter trace;
  if (!options.trace_file.empty()) {
    if (!trace.open(options.trace_file))
      return usageError("--trace: cannot write " + options.trace_file);
    pc.setTrace(&trace);
  }

  std::unique_ptr<CaptureRecorder> capture;
  auto makeCapture = [&](const std::string& dir) {
    capture = std::make_unique<CaptureRecorder>(dir);
    return capture->ready();
  };
  if (!options.capture_dir.empty() && !makeCapture(options.capture_dir)) {
    return usageError("--capture: cannot write to " + options.capture_dir);
  }

  std::unique_ptr<machine::Frontend> frontend;
  if (!options.headless) {
    auto window = std::make_unique<WindowHost>(
        WindowOptions{.fullscreen = options.fullscreen, .scale = options.scale}, capture.get());
    std::string reason;
    if (window->open(reason)) {
      frontend = std::move(window);
    } else {
      const std::string capture_dir =
          options.capture_dir.empty() ? "morvo-capture" : options.capture_dir;
      const bool captured = capture ? capture->ready() : makeCapture(capture_dir);
      std::fprintf(stderr, "morvo: no window could be opened (%s); running headless, %s %s/\n",
                   reason.c_str(), captured ? "capture in" : "no capture: cannot write",
                   capture_dir.c_str());
    }
  }
  if (!frontend) frontend = std::make_unique<HeadlessHost>(capture.get());
  pc.setFrontend(frontend.get());

  int exit_code = 0;
  try {
    exit_code = platform::exitCodeFor(app::runPresentation(pc));
  } catch (const machine::HostQuit&) {
    // The person closed the window: stop at once. The window is gone, so
    // nothing from here on may reach it; a failure or an error report on its
    // way out still sets the exit code. Like Escape, closing is the person
    // ending the run.
    pc.setFrontend(nullptr);
    platform::closeAllFiles();
    const platform::EndReason underway = platform::endingUnderway();
    const platform::EndReason reason =
        underway == platform::EndReason::normal ? platform::EndReason::escape : underway;
    if (capture) capture->frame(pc);
    pc.trace().end(pc.now(), platform::endReasonName(reason));
    exit_code = platform::exitCodeFor(reason);
  }
  pc.setFrontend(nullptr);
  frontend.reset();
  if (capture) capture->finish();
  trace.close();
  return exit_code;
}

}  // namespace morvo::host
