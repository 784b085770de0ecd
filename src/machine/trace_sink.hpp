#pragma once

#include "machine/trace_event.hpp"

namespace morvo::machine {

// A reader of a run's events, each handed over as it happens. The event is
// the reader's only for the call: one that keeps it copies it.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void event(const TraceEvent& event) = 0;
};

}  // namespace morvo::machine
