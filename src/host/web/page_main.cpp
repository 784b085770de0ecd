// The page's entry points: the page's script calls these.

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/presentation.hpp"
#include "host/cli/exit_status.hpp"
#include "host/cli/machine_setup.hpp"
#include "host/cli/options.hpp"
#include "host/outputs/trace_writer.hpp"
#include "host/web/dom_key_mapping.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/page_host.hpp"
#include "host/web/query_arguments.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::host {

namespace {

// The directory the page fills with the run's two files before each run.
constexpr const char* kRunDirectory = "/run";

// The host options that the page's address stands for.
std::optional<HostOptions> pageOptions(std::string& error) {
  QueryParameters query;
  for (int i = 0; i < page::queryCount(); ++i) {
    query.emplace_back(page::queryName(i), page::queryValue(i));
  }
  const auto arguments = queryArguments(query, error);
  if (!arguments) return std::nullopt;
  auto options = parseOptions(*arguments, error);
  if (options) options->dir = kRunDirectory;
  return options;
}

void showOnStage(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  page::showMessage(line);
}

int usageError(const std::string& message) {
  showOnStage("morvo: " + message);
  return kUsageExitCode;
}

int run() {
  std::string error;
  const auto options = pageOptions(error);
  if (!options) return usageError(error);
  // A page has no environment of its own: the emulated PC's is what its
  // start-up file would set.
  char* no_environment[] = {nullptr};
  const auto config = machineConfig(*options, no_environment, error);
  if (!config) return usageError(error);
  machine::Machine pc(*config);
  TraceWriter trace;
  if (!options->trace_file.empty()) {
    if (!trace.open(options->trace_file)) return usageError("trace: cannot write the page's trace");
    pc.setTrace(&trace);
  }
  PageHost host(!options->headless, trace);
  pc.setFrontend(&host);
  platform::setMessageSink(showOnStage);
  const int exit_code = platform::exitCodeFor(app::runPresentation(pc));
  platform::setMessageSink(nullptr);
  pc.setFrontend(nullptr);
  trace.close();
  return exit_code;
}

}  // namespace

}  // namespace morvo::host

extern "C" {

// The message for a page address that cannot be used, or an empty one.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_check() {
  static std::string message;
  std::string error;
  message = morvo::host::pageOptions(error) ? "" : "morvo: " + error;
  return message.c_str();
}

// Runs the presentation once with the files the page put in its run
// directory; returns the exit code the native program would.
EMSCRIPTEN_KEEPALIVE int morvo_page_run() {
  return morvo::host::run();
}

// A key pressed on the stage as the emulated keyboard gets it (character |
// scan code << 8), or -1 for a key that stays the browser's.
EMSCRIPTEN_KEEPALIVE int morvo_page_keystroke(const char* key, int ctrl, int alt, int shift,
                                              int meta) {
  const auto stroke = morvo::host::keystrokeForDomKey(
      key, {.ctrl = ctrl != 0, .alt = alt != 0, .shift = shift != 0, .meta = meta != 0});
  if (!stroke) return -1;
  return stroke->character | stroke->scan_code << 8;
}
}
