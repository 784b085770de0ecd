// What the page's panel shows of the run, handed to the panel's own module
// (watch_records.hpp), which also writes the page's trace: the module stays
// out of a page whose panel is never opened and that writes no trace, and
// so does this watch, which begins only when the panel first asks for it
// or with a traced run.

#include "host/web/page_watch.hpp"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/session/session.hpp"
#include "host/web/watch_records.hpp"
#include "machine/trace_sink.hpp"

namespace morvo::host {

namespace {

using machine::TraceEvent;

struct Fields {
  int64_t numbers[5] = {};
  const void* bytes = nullptr;
  std::size_t count = 0;
};

Fields fieldsOf(const TraceEvent::Start& e) {
  return {{}, e.time_of_day.data(), e.time_of_day.size()};
}
Fields fieldsOf(const TraceEvent::Mode& e) {
  return {{e.mode}};
}
Fields fieldsOf(const TraceEvent::Clear&) {
  return {};
}
Fields fieldsOf(const TraceEvent::Print& e) {
  return {{e.row, e.col, e.colour, e.line_end}, e.text.data(), e.text.size()};
}
Fields fieldsOf(const TraceEvent::Out& e) {
  return {{e.port, e.value}};
}
Fields fieldsOf(const TraceEvent::Open& e) {
  return {{e.number}, e.name.data(), e.name.size()};
}
Fields fieldsOf(const TraceEvent::Block& e) {
  return {{e.step, e.x, e.y, watch::floatBits(e.clock1), watch::floatBits(e.clock2)}};
}
Fields fieldsOf(const TraceEvent::Key& e) {
  return {{}, e.codes.data(), e.codes.size()};
}
Fields fieldsOf(const TraceEvent::Message& e) {
  return {{}, e.text.data(), e.text.size()};
}
Fields fieldsOf(const TraceEvent::End& e) {
  return {{}, e.reason.data(), e.reason.size()};
}

class PageWatch final : public machine::TraceSink, public machine::Frontend {
 public:
  void event(const TraceEvent& event) override {
    // A run from power-on begins the panel's view afresh: what came before
    // it is of no more use.
    if (event.as<TraceEvent::Start>()) {
      records_.clear();
      in_pending_ = false;
    }
    if (const auto* in = event.as<TraceEvent::In>()) {
      read(event.t, *in);
      return;
    }
    flushReads();
    const Fields fields = std::visit(
        [](const auto& kind) {
          if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, TraceEvent::In>) {
            return Fields{};
          } else {
            return fieldsOf(kind);
          }
        },
        event.what);
    append(static_cast<uint32_t>(event.what.index()), event.t, fields);
  }
  void refresh(machine::Machine& machine) override {
    // The VGA counts its written entries afresh after each refresh.
    const std::bitset<256> written = machine.vga().state().written;
    if (written.none()) return;
    flushReads();
    append(watch::kRefresh, machine.now(), {{}, &written, sizeof written});
  }
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override {
    flushReads();
    append(watch::kSound, machine.now(), {{rate_hz, channels}, bytes, count});
  }

  Session* session = nullptr;
  bool wanted = false;

  std::vector<uint8_t>& records() {
    flushReads();
    return records_;
  }
  const MachineLook& look() {
    look_ = lookAt(session->machine());
    return look_;
  }

 private:
  // A busy wait reads one port thousands of times: its reads that gave one
  // value fold into one record, which keeps the last read's time too.
  void read(machine::Nanoseconds t, const TraceEvent::In& in) {
    if (in_pending_ && in.port == in_.port && in.value == in_.value) {
      in_.count += in.count;
      in_last_ = t;
      return;
    }
    flushReads();
    in_pending_ = true;
    in_ = in;
    in_t_ = t;
    in_last_ = t;
  }
  void flushReads() {
    if (!in_pending_) return;
    in_pending_ = false;
    append(watch::kindOf<TraceEvent::In>(), in_t_,
           {{in_.port, in_.value, static_cast<int64_t>(in_.count), in_.every_ns, in_last_}});
  }

  void append(uint32_t kind, machine::Nanoseconds t, const Fields& fields) {
    watch::RecordHead head{kind, static_cast<uint32_t>(fields.count), t, {}};
    std::copy(std::begin(fields.numbers), std::end(fields.numbers), head.numbers);
    const auto* at = reinterpret_cast<const uint8_t*>(&head);
    records_.insert(records_.end(), at, at + sizeof head);
    const auto* bytes = static_cast<const uint8_t*>(fields.bytes);
    if (fields.count > 0) records_.insert(records_.end(), bytes, bytes + fields.count);
  }

  std::vector<uint8_t> records_;
  bool in_pending_ = false;
  TraceEvent::In in_;
  machine::Nanoseconds in_t_ = 0;
  machine::Nanoseconds in_last_ = 0;
  MachineLook look_;
};

struct Watched {
  PageWatch watch;
  PageHost* host = nullptr;
  std::vector<machine::KeySchedule::Entry> keys;
};

Watched& theWatched() {
  static Watched watched;
  return watched;
}

void attach(PageHost& host) {
  Session& session = host.session();
  theWatched().watch.session = &session;
  session.addTraceReader(theWatched().watch);
  session.setSinks(&theWatched().watch);
}

}  // namespace

void watchRun(PageHost* host, bool traced) {
  Watched& w = theWatched();
  w.host = host;
  w.watch.session = nullptr;
  w.watch.records().clear();
  if (traced) w.watch.wanted = true;
  if (host && w.watch.wanted) attach(*host);
}

}  // namespace morvo::host

using morvo::host::theWatched;

extern "C" {

// The panel's module is here: the run is watched from now on, and one that
// has begun is run again from power-on to where it stands, for the panel to
// see it whole.
EMSCRIPTEN_KEEPALIVE void morvo_page_watch() {
  auto& w = theWatched();
  if (w.watch.wanted) return;
  w.watch.wanted = true;
  if (!w.host) return;
  morvo::host::attach(*w.host);
  std::string refusal;
  w.host->replay(refusal);
}

// 1 while a run is watched.
EMSCRIPTEN_KEEPALIVE int morvo_page_watched() {
  return theWatched().watch.session ? 1 : 0;
}

// The records since the last ones taken (watch_records.hpp).
EMSCRIPTEN_KEEPALIVE const uint8_t* morvo_page_records() {
  return theWatched().watch.records().data();
}

EMSCRIPTEN_KEEPALIVE int morvo_page_records_size() {
  return static_cast<int>(theWatched().watch.records().size());
}

EMSCRIPTEN_KEEPALIVE void morvo_page_records_taken() {
  theWatched().watch.records().clear();
}

// The devices now (MachineLook), or null without a run watched.
EMSCRIPTEN_KEEPALIVE const void* morvo_page_devices() {
  auto& w = theWatched();
  return w.watch.session ? &w.watch.look() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int morvo_page_devices_size() {
  return sizeof(morvo::host::MachineLook);
}

// The keys typed into the run, scripted or replayed and the person's, in
// the scripted or replayed ones first (KeySchedule::Entry each),
// morvo_page_keys_size() bytes.
EMSCRIPTEN_KEEPALIVE const void* morvo_page_keys() {
  auto& w = theWatched();
  w.keys.clear();
  if (const morvo::host::Session* session = w.watch.session) {
    w.keys = session->settings().machine.keys;
    const auto& typed = session->inputLog().entries();
    w.keys.insert(w.keys.end(), typed.begin(), typed.end());
  }
  return w.keys.data();
}

EMSCRIPTEN_KEEPALIVE int morvo_page_keys_size() {
  return static_cast<int>(theWatched().keys.size() * sizeof(morvo::machine::KeySchedule::Entry));
}
}
