#include "support/harness.hpp"

#include <variant>

namespace morvo::test {

namespace {

using machine::TraceEvent;

Event recorded(machine::Nanoseconds t, const TraceEvent::Start& e) {
  return {.t = t, .ev = "start", .text = e.time_of_day};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Mode& e) {
  return {.t = t, .ev = "mode", .mode = e.mode};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Clear&) {
  return {.t = t, .ev = "clear"};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Print& e) {
  return {.t = t,
          .ev = "print",
          .text = e.text,
          .row = e.row,
          .col = e.col,
          .colour = e.colour,
          .line_end = e.line_end};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Out& e) {
  return {.t = t, .ev = "out", .port = e.port, .value = e.value};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::In& e) {
  return {.t = t, .ev = "in", .port = e.port, .value = e.value};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Open& e) {
  return {.t = t, .ev = "open", .text = e.name, .number = e.number};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Block& e) {
  return {.t = t,
          .ev = "block",
          .step = e.step,
          .x = e.x,
          .y = e.y,
          .clock1 = e.clock1,
          .clock2 = e.clock2};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Key& e) {
  return {.t = t, .ev = "key", .codes = e.codes};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::Message& e) {
  return {.t = t, .ev = "message", .text = e.text};
}
Event recorded(machine::Nanoseconds t, const TraceEvent::End& e) {
  return {.t = t, .ev = "end", .text = e.reason};
}

}  // namespace

void RecordingTrace::event(const TraceEvent& event) {
  if (const auto* in = event.as<TraceEvent::In>()) {
    if (!record_ports) return;
    for (uint64_t i = 0; i < in->count; ++i) {
      events.push_back(
          recorded(event.t + static_cast<machine::Nanoseconds>(i) * in->every_ns, *in));
    }
    return;
  }
  if (event.as<TraceEvent::Out>() && !record_ports) return;
  std::visit([&](const auto& what) { events.push_back(recorded(event.t, what)); }, event.what);
}

std::vector<Event> RecordingTrace::only(const std::string& ev) const {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.ev == ev) out.push_back(e);
  }
  return out;
}

TestPc::TestPc() {
  config.start_seconds = 12 * 3600;
  config.current_directory = dir.path();
  config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
}

machine::Machine& TestPc::build() {
  machine = std::make_unique<machine::Machine>(config);
  machine->setTrace(&trace);
  platform::bind(machine.get());
  return *machine;
}

platform::EndReason TestPc::run(const std::function<void()>& body) {
  if (!machine) build();
  platform::setMessageSink([this](const std::string& line) { messages.push_back(line); });
  // The sink points into this object: it goes back to standard error however
  // the run ends, a host quit included.
  struct RestoreSink {
    ~RestoreSink() { platform::setMessageSink(nullptr); }
  } restore;
  return platform::runProgram(*machine, body);
}

}  // namespace morvo::test
