#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/trace_sink.hpp"

namespace morvo::machine {

// The last port accesses of a run, for a view of the machine: a reader of
// its events that keeps the newest few. Reads of one port that give one
// value one after another are one access with their count, as the trace
// file folds them, so a busy wait does not push everything else out.
class RecentPortAccesses : public TraceSink {
 public:
  struct Access {
    Nanoseconds t = 0;  // of the first read of a run of reads
    bool out = false;
    uint16_t port = 0;
    uint8_t value = 0;
    uint64_t count = 1;
    bool operator==(const Access&) const = default;
  };

  explicit RecentPortAccesses(std::size_t capacity = 32);

  void event(const TraceEvent& event) override;
  // Oldest first.
  std::vector<Access> accesses() const;
  void clear();

 private:
  void add(const Access& access);

  std::vector<Access> ring_;
  std::size_t capacity_ = 0;
  std::size_t next_ = 0;  // where the next access goes once the ring is full
};

}  // namespace morvo::machine
