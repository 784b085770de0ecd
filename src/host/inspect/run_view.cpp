#include "host/inspect/run_view.hpp"

#include "host/inspect/inspect_json.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

void RunView::event(const machine::TraceEvent& event) {
  if (event.as<machine::TraceEvent::Start>()) reset();
  builder_.event(event);
  recent_.event(event);
}

void RunView::refresh(machine::Machine& machine) {
  // The VGA counts its written entries afresh after each refresh.
  refreshed(machine.vga().state().written);
}

void RunView::audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count,
                    uint32_t rate_hz, int channels) {
  played(machine.now(), bytes, count, rate_hz, channels);
}

void RunView::reset() {
  builder_ = TimelineBuilder();
  recent_.clear();
  sound_.clear();
  written_.reset();
  marked_.reset();
  looked_at_ = -1;
  ++run_;
}

std::string RunView::look(const machine::Machine& machine) {
  return look(lookAt(machine));
}

std::string RunView::look(const MachineLook& machine) {
  if (machine.now != looked_at_) {
    marked_ = written_ | machine.vga.written;
    written_.reset();
    looked_at_ = machine.now;
  }
  std::string json = inspectJson(machine, recent_);
  json.pop_back();
  json += ",\"palette_marked\":[";
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    if (!marked_[i]) continue;
    if (json.back() != '[') json += ',';
    json += std::to_string(i);
  }
  return json + "]}";
}

}  // namespace morvo::host
