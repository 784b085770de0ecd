// The page's panel, its trace and its checks of dropped files, a module of
// their own that the page fetches on the panel's first opening, a trace
// asked for or opened, or a file dropped: a page that does none of these
// loads none of it. The run's timeline, its trace and the emulated PC's
// state come from the page's module as its watch records them
// (watch_records.hpp); a trace file opened is read and never run; a dropped
// picture or sound gets the native program's checks.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/convert/acceptance.hpp"
#include "host/convert/picture_check.hpp"
#include "host/convert/sound_check.hpp"
#include "host/inspect/run_view.hpp"
#include "host/inspect/timeline_detail.hpp"
#include "host/inspect/timeline_json.hpp"
#include "host/inspect/trace_reader.hpp"
#include "host/outputs/trace_writer.hpp"
#include "host/web/query_arguments.hpp"
#include "host/web/watch_records.hpp"

namespace morvo::host {

namespace {

using machine::TraceEvent;

// A trace file larger than this is refused: a whole run's trace is a few
// hundred kilobytes.
constexpr std::size_t kLargestTrace = 4 << 20;

// The run as the panel shows it, from the watch's records.
struct Panel {
  RunView live;
  // The page's trace, as the native program writes it, to the page's
  // script (page_files.js).
  std::unique_ptr<TraceWriter> trace;
  std::optional<Timeline> file;
  int files = 0;
  std::string text;  // the last string handed to the script
};

Panel& thePanel() {
  static Panel panel;
  return panel;
}

const char* handOver(std::string text) {
  Panel& p = thePanel();
  p.text = std::move(text);
  return p.text.c_str();
}

std::string textOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The event a record stands for (page_watch.cpp writes them); nothing for a kind
// it does not know.
std::optional<TraceEvent> eventOf(const watch::RecordHead& head, std::span<const uint8_t> bytes) {
  const int64_t* n = head.numbers;
  const auto i = [n](int k) { return static_cast<int>(n[k]); };
  TraceEvent e{.t = head.t, .what = TraceEvent::Clear{}};
  switch (head.kind) {
    case watch::kindOf<TraceEvent::Start>():
      e.what = TraceEvent::Start{textOf(bytes)};
      break;
    case watch::kindOf<TraceEvent::Mode>():
      e.what = TraceEvent::Mode{static_cast<uint8_t>(n[0])};
      break;
    case watch::kindOf<TraceEvent::Clear>():
      break;
    case watch::kindOf<TraceEvent::Print>():
      e.what = TraceEvent::Print{i(0), i(1), i(2), textOf(bytes), n[3] != 0};
      break;
    case watch::kindOf<TraceEvent::Out>():
      e.what = TraceEvent::Out{static_cast<uint16_t>(n[0]), static_cast<uint8_t>(n[1])};
      break;
    case watch::kindOf<TraceEvent::In>():
      e.what = TraceEvent::In{static_cast<uint16_t>(n[0]), static_cast<uint8_t>(n[1]),
                              static_cast<uint64_t>(n[2]), n[3]};
      break;
    case watch::kindOf<TraceEvent::Open>():
      e.what = TraceEvent::Open{textOf(bytes), i(0)};
      break;
    case watch::kindOf<TraceEvent::Block>():
      e.what = TraceEvent::Block{i(0), i(1), i(2), watch::bitsFloat(n[3]), watch::bitsFloat(n[4])};
      break;
    case watch::kindOf<TraceEvent::Key>():
      e.what = TraceEvent::Key{{bytes.begin(), bytes.end()}};
      break;
    case watch::kindOf<TraceEvent::Message>():
      e.what = TraceEvent::Message{textOf(bytes)};
      break;
    case watch::kindOf<TraceEvent::End>():
      e.what = TraceEvent::End{textOf(bytes)};
      break;
    default:
      return std::nullopt;
  }
  return e;
}

}  // namespace

}  // namespace morvo::host

using morvo::host::thePanel;

extern "C" {

// The watch's records, `count` bytes, in their order; a record cut short
// ends them.
EMSCRIPTEN_KEEPALIVE void inspect_feed(const uint8_t* bytes, int count) {
  auto& live = thePanel().live;
  std::span<const uint8_t> left(bytes, static_cast<std::size_t>(std::max(count, 0)));
  morvo::host::watch::RecordHead head;
  while (left.size() >= sizeof head) {
    std::memcpy(&head, left.data(), sizeof head);
    left = left.subspan(sizeof head);
    if (head.bytes > left.size()) return;
    const auto payload = left.first(head.bytes);
    left = left.subspan(head.bytes);
    if (head.kind == morvo::host::watch::kSound) {
      live.played(head.t, payload.data(), payload.size(), static_cast<uint32_t>(head.numbers[0]),
                  static_cast<int>(head.numbers[1]));
    } else if (head.kind == morvo::host::watch::kRefresh) {
      std::bitset<256> written;
      if (payload.size() == sizeof written) std::memcpy(&written, payload.data(), sizeof written);
      live.refreshed(written);
    } else if (const auto event = morvo::host::eventOf(head, payload)) {
      live.event(*event);
      if (auto& trace = thePanel().trace) {
        // A run from power-on again writes the trace afresh.
        if (event->as<morvo::machine::TraceEvent::Start>()) trace->rewind();
        trace->event(*event);
      }
      // Reads folded into one record: the last one's time, counted once.
      if (event->as<morvo::machine::TraceEvent::In>() && head.numbers[4] > head.t) {
        live.event(
            {.t = head.numbers[4],
             .what = morvo::machine::TraceEvent::In{static_cast<uint16_t>(head.numbers[0]),
                                                    static_cast<uint8_t>(head.numbers[1]), 0, 0}});
      }
    }
  }
  if (auto& trace = thePanel().trace) trace->sync();
}

// The page's trace from now on; 0 when it cannot be written.
EMSCRIPTEN_KEEPALIVE int inspect_trace() {
  auto& trace = thePanel().trace;
  trace = std::make_unique<morvo::host::TraceWriter>();
  return trace->open(morvo::host::kPageTraceDevice) ? 1 : 0;
}

// The emulated PC's state as JSON (RunView::look), from the devices the
// page's module looked at (a MachineLook, `size` bytes); null for anything
// else.
EMSCRIPTEN_KEEPALIVE const char* inspect_look(const uint8_t* bytes, int size) {
  if (size != static_cast<int>(sizeof(morvo::host::MachineLook))) {
    return morvo::host::handOver("null");
  }
  morvo::host::MachineLook look;
  std::memcpy(&look, bytes, sizeof look);
  return morvo::host::handOver(thePanel().live.look(look));
}

// The outline of the run's timeline (`file` 0) or of the trace file opened
// (1), as timelineJson gives it; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* inspect_timeline(int file) {
  auto& p = thePanel();
  if (file) return morvo::host::handOver(p.file ? morvo::host::timelineJson(*p.file) : "null");
  return morvo::host::handOver(morvo::host::timelineJson(p.live.timeline()));
}

// What the panel draws of the same timeline, its lists from the counts the
// panel holds on (timelineDetailJson); the run's typed keys are `typed`,
// KeySchedule entries in `typed_size` bytes, the scripted and replayed ones
// first: the panel takes them in the order of their times.
EMSCRIPTEN_KEEPALIVE const char* inspect_timeline_detail(int file, int prints, int sound_blocks,
                                                         int melt_blocks, int keys, int sound_pairs,
                                                         const uint8_t* typed, int typed_size) {
  auto& p = thePanel();
  const auto count = [](int n) { return static_cast<std::size_t>(std::max(n, 0)); };
  const morvo::host::DetailFrom from{count(prints), count(sound_blocks), count(melt_blocks),
                                     count(keys), count(sound_pairs)};
  if (file) {
    if (!p.file) return morvo::host::handOver("null");
    return morvo::host::handOver(
        morvo::host::timelineDetailJson(p.files, *p.file, from, {}, nullptr));
  }
  std::vector<morvo::machine::KeySchedule::Entry> entries(
      count(typed_size) / sizeof(morvo::machine::KeySchedule::Entry));
  if (!entries.empty()) std::memcpy(entries.data(), typed, entries.size() * sizeof entries[0]);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
  return morvo::host::handOver(morvo::host::timelineDetailJson(p.live.run(), p.live.timeline(),
                                                               from, entries, &p.live.sound()));
}

// Reads `count` bytes as a trace written by --trace and keeps its timeline;
// an empty message, or the one line that says why the text is no trace.
EMSCRIPTEN_KEEPALIVE const char* inspect_open_trace(const char* bytes, int count) {
  auto& p = thePanel();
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
  p.file = builder.timeline();
  ++p.files;
  return morvo::host::handOver("");
}

// What the presentation makes of a dropped file, the same checks as the
// native program's, as a tab-separated line: "1" or "0" (shown or played,
// or not), the reason of a refusal, then each note; `picture` is 1 for the
// picture's file, 0 for the sound's.
EMSCRIPTEN_KEEPALIVE const char* inspect_check_file(int picture, const uint8_t* bytes, int count) {
  const std::span<const uint8_t> file(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
  const morvo::host::convert::Acceptance acceptance = picture != 0
                                                          ? morvo::host::convert::checkPicture(file)
                                                          : morvo::host::convert::checkSound(file);
  std::string verdict = acceptance.accepted ? "1" : "0";
  verdict += '\t' + acceptance.reason;
  for (const std::string& note : acceptance.notes) verdict += '\t' + note;
  return morvo::host::handOver(std::move(verdict));
}

// What the presentation accepts, in the words of its refusals.
EMSCRIPTEN_KEEPALIVE const char* inspect_accepted(int picture) {
  return picture != 0 ? morvo::host::convert::kAcceptedPictures
                      : morvo::host::convert::kAcceptedSounds;
}
}
