// The page's panel: the run's timeline and the emulated PC's state, and the
// timeline of a trace file opened on the page, which is read and never run.

#include "host/web/page_inspect.hpp"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/inspect/run_view.hpp"
#include "host/inspect/timeline_detail.hpp"
#include "host/inspect/timeline_json.hpp"
#include "host/inspect/trace_reader.hpp"
#include "host/session/session.hpp"

namespace morvo::host {

namespace {

// A trace file larger than this is refused: the page's memory is fixed, and
// a whole run's trace is a few hundred kilobytes.
constexpr std::size_t kLargestTrace = 4 << 20;

struct Inspector {
  RunView view;
  Session* session = nullptr;
  std::optional<Timeline> file;
  int files = 0;
  std::string text;  // the last string handed to the script
};

Inspector& theInspector() {
  static Inspector inspector;
  return inspector;
}

const char* handOver(std::string text) {
  Inspector& in = theInspector();
  in.text = std::move(text);
  return in.text.c_str();
}

// The keys typed into the run: scripted or replayed, and the person's.
std::vector<machine::KeySchedule::Entry> typedKeys(const Session& session) {
  std::vector<machine::KeySchedule::Entry> keys = session.settings().machine.keys;
  const auto& typed = session.inputLog().entries();
  keys.insert(keys.end(), typed.begin(), typed.end());
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
  return keys;
}

}  // namespace

void inspectRun(Session* session) {
  Inspector& in = theInspector();
  in.view.reset();
  in.session = session;
  if (!session) return;
  session->addTraceReader(in.view);
  session->setSinks(&in.view);
}

}  // namespace morvo::host

using morvo::host::theInspector;

extern "C" {

// The emulated PC's state now as JSON (RunView::look), or null before a run.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_inspect() {
  auto& in = theInspector();
  if (!in.session) return morvo::host::handOver("null");
  return morvo::host::handOver(in.view.look(in.session->machine()));
}

// The outline of the run's timeline (`file` 0) or of the trace file opened
// (1), as timelineJson gives it; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_timeline(int file) {
  auto& in = theInspector();
  if (file) return morvo::host::handOver(in.file ? morvo::host::timelineJson(*in.file) : "null");
  return morvo::host::handOver(in.session ? morvo::host::timelineJson(in.view.timeline()) : "null");
}

// What the panel draws of the same timeline, its lists from the counts the
// panel holds on (timelineDetailJson).
EMSCRIPTEN_KEEPALIVE const char* morvo_page_timeline_detail(int file, int prints, int sound_blocks,
                                                            int melt_blocks, int keys,
                                                            int sound_pairs) {
  auto& in = theInspector();
  const auto count = [](int n) { return static_cast<std::size_t>(std::max(n, 0)); };
  const morvo::host::DetailFrom from{count(prints), count(sound_blocks), count(melt_blocks),
                                     count(keys), count(sound_pairs)};
  if (file) {
    if (!in.file) return morvo::host::handOver("null");
    return morvo::host::handOver(
        morvo::host::timelineDetailJson(in.files, *in.file, from, {}, nullptr));
  }
  if (!in.session) return morvo::host::handOver("null");
  return morvo::host::handOver(
      morvo::host::timelineDetailJson(in.view.run(), in.view.timeline(), from,
                                      morvo::host::typedKeys(*in.session), &in.view.sound()));
}

// Reads `count` bytes as a trace written by --trace and keeps its timeline;
// an empty message, or the one line that says why the text is no trace.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_open_trace(const char* bytes, int count) {
  auto& in = theInspector();
  const auto size = static_cast<std::size_t>(std::max(count, 0));
  if (size > morvo::host::kLargestTrace) {
    return morvo::host::handOver("larger than the page takes (" + std::to_string(size) +
                                 " bytes, at most " + std::to_string(morvo::host::kLargestTrace) +
                                 ")");
  }
  std::string error;
  const auto events = morvo::host::readTrace(std::string_view(bytes, size), error);
  if (!events) return morvo::host::handOver(error);
  morvo::host::TimelineBuilder builder;
  for (const auto& event : *events) builder.event(event);
  in.file = builder.timeline();
  ++in.files;
  return morvo::host::handOver("");
}
}
