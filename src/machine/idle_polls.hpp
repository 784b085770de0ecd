#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// One look at the machine that changes nothing in it: a clock reading, or a
// read of a port whose device gives the same answer until a write or a
// timed event.
struct Look {
  bool clock = false;
  uint16_t port = 0;
  uint32_t value = 0;  // the tick for a clock reading, the byte for a port
  Nanoseconds cost_ns = 0;
  // Looking again before this time gives the same value.
  Nanoseconds steady_until = 0;

  bool sameAs(const Look& other) const {
    return clock == other.clock && port == other.port && value == other.value &&
           cost_ns == other.cost_ns;
  }
};

// Recognises a busy wait: a loop of at most four looks a round that decides
// only by what it sees, with nothing else done in between. Once the last
// twelve looks repeat a cycle of one to four looks, the loop goes through
// those twelve again for as long as the values stay the same. Twelve looks
// are a whole number of rounds for every round length up to four, so
// skipping them leaves the loop where it stood in its round. A timed event
// in between (a sample played) may change what the looks see, so a whole
// round must follow it before the looks count as steady again.
class IdlePolls {
 public:
  static constexpr std::size_t kLongestRound = 4;
  static constexpr std::size_t kLooks = 12;

  // The first looks after this start a new count: `record` compares a look
  // only with those recorded since.
  void forget() { count_ = 0; }
  void record(const Look& look);
  void eventHappened() { since_event_ = 0; }
  // The shortest cycle that the last twelve looks repeat, oldest look
  // first; empty when there is none.
  std::span<const Look> repeating() const;

 private:
  // The latest looks, each written twice, kLongestRound apart, so that the
  // last ones always lie in a row: from `next_` on.
  std::array<Look, 2 * kLongestRound> last_{};
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  std::size_t since_event_ = 0;
  // For each cycle length n, how many looks in a row were the same as the
  // look n before them.
  std::array<std::size_t, kLongestRound + 1> matching_{};
};

}  // namespace morvo::machine
