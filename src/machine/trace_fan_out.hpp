#pragma once

#include <vector>

#include "machine/trace_sink.hpp"

namespace morvo::machine {

// The run's one stream of events, handed to every reader in the order the
// readers were added: the trace file, the capture, the views each read all
// of it. With no reader the machine hands it nothing: the port bus does not
// even make its events.
class TraceFanOut final : public TraceSink {
 public:
  // A reader added twice still reads each event once.
  void add(TraceSink& reader);
  void remove(TraceSink& reader);
  void clear() { readers_.clear(); }
  bool empty() const { return readers_.empty(); }

  void event(const TraceEvent& event) override {
    for (TraceSink* reader : readers_) reader->event(event);
  }

 private:
  std::vector<TraceSink*> readers_;
};

}  // namespace morvo::machine
