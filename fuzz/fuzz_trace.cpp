// Any bytes as a trace file: the reader gives its events or one line that
// names the first bad line, never both, without a sanitizer report. Events
// it gives begin with the start and never go back in time, and their
// timeline and its JSON are made from them.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/inspect/timeline.hpp"
#include "host/inspect/timeline_json.hpp"
#include "host/inspect/trace_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using morvo::machine::TraceEvent;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto events = morvo::host::readTrace(text, error);
  if (!events) {
    if (error.rfind("line ", 0) != 0 || error.find('\n') != std::string::npos) abort();
    return 0;
  }
  if (!error.empty() || events->empty() || !events->front().as<TraceEvent::Start>()) abort();
  morvo::host::TimelineBuilder builder;
  for (std::size_t i = 0; i < events->size(); ++i) {
    if (i > 0 && (*events)[i].t < (*events)[i - 1].t) abort();
    builder.event((*events)[i]);
  }
  if (morvo::host::timelineJson(builder.timeline()).empty()) abort();
  return 0;
}
