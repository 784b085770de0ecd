// The page's entry points: the page's script calls these, and turns the
// run's loop itself.

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/exit_status.hpp"
#include "host/cli/machine_setup.hpp"
#include "host/session/run_file.hpp"
#include "host/session/run_settings.hpp"
#include "host/session/session.hpp"
#include "host/web/dom_key_mapping.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/page_host.hpp"
#include "host/web/page_watch.hpp"
#include "host/web/query_arguments.hpp"
#include "host/web/query_options.hpp"
#include "machine/memory_directory.hpp"
#include "platform/program.hpp"

namespace morvo::host {

namespace {

// The page's state between its calls: the files of the next run, the run
// file it replays, and the run itself once started.
// A call that may switch to the presentation's stack returns nothing (its
// return value would be lost on the way back): its outcome waits here for
// the script to fetch.
struct Page {
  std::shared_ptr<machine::MemoryDirectory> files = std::make_shared<machine::MemoryDirectory>();
  std::optional<RunFile> replay;
  std::unique_ptr<PageHost> host;
  std::string text;  // the last string handed to the script
  int refused_code = -1;
  std::string refusal;
};

Page& thePage() {
  static Page page;
  return page;
}

// The host options that the page's address stands for.
std::optional<HostOptions> pageOptions(std::string& error) {
  QueryParameters query;
  for (int i = 0; i < page::queryCount(); ++i) {
    query.emplace_back(page::queryName(i), page::queryValue(i));
  }
  const auto arguments = queryArguments(query, error);
  if (!arguments) return std::nullopt;
  auto options = parseQueryOptions(*arguments, error);
  if (!options) return std::nullopt;
  if (options->until_ns && *options->until_ns <= options->seek_ns && options->seek_ns > 0) {
    error = "--until: the run would end before the view starts at --seek";
    return std::nullopt;
  }
  return options;
}

void showOnStage(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  page::showMessage(line);
}

const char* handOver(std::string text) {
  Page& p = thePage();
  p.text = std::move(text);
  return p.text.c_str();
}

// As far as the warm-up runs: the typing of the first line has begun.
constexpr machine::Nanoseconds kWarmUpNs = machine::kNanosecondsPerSecond / 2;

machine::Nanoseconds nanoseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<machine::Nanoseconds>(std::llround(seconds * 1e9));
}

// Starts a run with the page's files; the exit code of a run refused
// before it starts, else -1.
// The settings of a run of the page's files.
SessionSettings runSettings(const HostOptions& options, const std::optional<RunFile>& replay) {
  // A page has no environment of its own: the emulated PC's is what its
  // start-up file would set.
  char* no_environment[] = {nullptr};
  return sessionSettings(options, machineConfig(options, no_environment, thePage().files), replay);
}

int startRun() {
  Page& p = thePage();
  std::string error;
  auto options = pageOptions(error);
  if (options && p.replay && optionSetByRunFile(*options)) {
    error = std::string(optionSetByRunFile(*options)) +
            " cannot be used with a run file, which sets it";
    options.reset();
  }
  if (!options) {
    showOnStage("morvo: " + error);
    return kUsageExitCode;
  }
  p.host = std::make_unique<PageHost>(runSettings(*options, p.replay), !options->headless);
  watchRun(p.host.get(), !options->trace_file.empty());
  platform::setMessageSink(showOnStage);
  if (options->seek_ns > 0) {
    std::string refusal;
    p.host->seek(options->seek_ns, refusal);
  }
  return -1;
}

}  // namespace

}  // namespace morvo::host

using morvo::host::thePage;

extern "C" {

// The message for a page address that cannot be used, or an empty one.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_check() {
  std::string error;
  return morvo::host::handOver(morvo::host::pageOptions(error) ? "" : "morvo: " + error);
}

// The file `name` of the next run's directory: `count` bytes the module
// takes over from the script's allocation.
EMSCRIPTEN_KEEPALIVE void morvo_page_put_file(const char* name, const uint8_t* bytes, int count) {
  thePage().files->put(name, bytes, static_cast<std::size_t>(count));
}

// The run file the next runs replay, from its text; an empty text replays
// none. The message when it cannot be used, else an empty one.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_set_replay(const char* text, const char* source) {
  morvo::host::Page& p = thePage();
  p.replay.reset();
  if (*text == '\0') return morvo::host::handOver("");
  std::string error;
  p.replay = morvo::host::readRunFile(text, error);
  return morvo::host::handOver(p.replay ? "" : std::string("morvo: ") + source + ": " + error);
}

// Runs the next run's first moments off the stage, silent and untraced,
// and forgets them, while the page waits for its start: the module's code
// has then run once and its memory is taken, so the start shows its first
// picture without that wait. Another run is as deterministic as a seek.
EMSCRIPTEN_KEEPALIVE void morvo_page_warm_up() {
  std::string error;
  const auto options = morvo::host::pageOptions(error);
  if (!options) return;
  morvo::host::Session run(morvo::host::runSettings(*options, std::nullopt));
  run.advanceTo(morvo::host::kWarmUpNs);
  std::vector<uint8_t> indices;
  int width = 0;
  int height = 0;
  run.vga().renderIndices(indices, width, height);
}

// Starts a run; morvo_page_refused_code() then tells whether it runs.
EMSCRIPTEN_KEEPALIVE void morvo_page_start() {
  thePage().refused_code = morvo::host::startRun();
}

// -1 once the run started, else the exit code of a run refused with its
// message on the stage.
EMSCRIPTEN_KEEPALIVE int morvo_page_refused_code() {
  return thePage().refused_code;
}

// Runs on to the first display refresh at or after emulated second
// `target_s`, unless paused.
EMSCRIPTEN_KEEPALIVE void morvo_page_advance(double target_s) {
  if (auto& host = thePage().host) host->advanceTo(morvo::host::nanoseconds(target_s));
}

EMSCRIPTEN_KEEPALIVE void morvo_page_step() {
  if (auto& host = thePage().host) host->step();
}

EMSCRIPTEN_KEEPALIVE void morvo_page_pause(int paused) {
  if (auto& host = thePage().host) host->setPaused(paused != 0);
}

// The run as it would be at emulated second `target_s`;
// morvo_page_refusal() then tells why it cannot be, if it cannot.
EMSCRIPTEN_KEEPALIVE void morvo_page_seek(double target_s) {
  morvo::host::Page& p = thePage();
  p.refusal.clear();
  if (p.host) p.host->seek(morvo::host::nanoseconds(target_s), p.refusal);
}

EMSCRIPTEN_KEEPALIVE const char* morvo_page_refusal() {
  return thePage().refusal.c_str();
}

// A key typed by the person: character | scan code << 8.
EMSCRIPTEN_KEEPALIVE void morvo_page_type(int code) {
  if (auto& host = thePage().host) {
    host->type({static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)});
  }
}

EMSCRIPTEN_KEEPALIVE void morvo_page_show() {
  if (auto& host = thePage().host) host->show();
}

EMSCRIPTEN_KEEPALIVE double morvo_page_time() {
  const auto& host = thePage().host;
  return host ? morvo::machine::toSeconds(host->session().now()) : 0;
}

// The emulated second up to which the run shows and plays nothing new
// unless a key is typed; 0 when its next refresh may.
EMSCRIPTEN_KEEPALIVE double morvo_page_rest_until() {
  const auto& host = thePage().host;
  return host ? morvo::machine::toSeconds(host->restUntil()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* morvo_page_stage() {
  const auto& host = thePage().host;
  return morvo::host::stageName(host ? host->session().state().stage : morvo::host::Stage::text);
}

EMSCRIPTEN_KEEPALIVE int morvo_page_ended() {
  const auto& host = thePage().host;
  return host && host->session().ended() ? 1 : 0;
}

// Once the run ended: its exit code, as the native program's.
EMSCRIPTEN_KEEPALIVE int morvo_page_finish() {
  auto& host = thePage().host;
  if (!host) return 0;
  morvo::platform::setMessageSink(nullptr);
  return host->finish();
}

// The run file of the run that ended, for saving.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_run_file() {
  const auto& host = thePage().host;
  if (!host) return morvo::host::handOver("");
  return morvo::host::handOver(morvo::host::writeRunFile(morvo::host::runFileOf(host->session())));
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
