#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// One event of a run at its emulated time: one of the kinds below, each
// with its own fields. Every reader of a run's events (the trace file, the
// views) sees the same kinds, so a new kind is one more alternative here and
// its form in the trace file.
struct TraceEvent {
  // The presentation starts; the time of day on the clock as DOS gives it.
  struct Start {
    std::string time_of_day;
    bool operator==(const Start&) const = default;
  };
  struct Mode {
    uint8_t mode = 0;
    bool operator==(const Mode&) const = default;
  };
  struct Clear {
    bool operator==(const Clear&) const = default;
  };
  // Text printed at the cursor (1-based row and column) in a colour.
  struct Print {
    int row = 0;
    int col = 0;
    int colour = 0;
    std::string text;
    bool line_end = false;
    bool operator==(const Print&) const = default;
  };
  struct Out {
    uint16_t port = 0;
    uint8_t value = 0;
    bool operator==(const Out&) const = default;
  };
  // `count` reads of one port that all gave one value, the first at the
  // event's time, then one every `every_ns`. A busy wait crossed in one step
  // is one such event however long it lasted. `every_ns` is 0 where the
  // spacing is not known: a trace file keeps only the first read's time of
  // the reads it folds.
  struct In {
    uint16_t port = 0;
    uint8_t value = 0;
    uint64_t count = 1;
    Nanoseconds every_ns = 0;
    bool operator==(const In&) const = default;
  };
  struct Open {
    std::string name;
    int number = 0;
    bool operator==(const Open&) const = default;
  };
  // A melt step saved the block at (x, y) after its two clock readings.
  struct Block {
    int step = 0;
    int x = 0;
    int y = 0;
    float clock1 = 0;
    float clock2 = 0;
    bool operator==(const Block&) const = default;
  };
  // The presentation took a key: its character codes.
  struct Key {
    std::vector<uint8_t> codes;
    bool operator==(const Key&) const = default;
  };
  // A failure message or a run-time error report.
  struct Message {
    std::string text;
    bool operator==(const Message&) const = default;
  };
  struct End {
    std::string reason;
    bool operator==(const End&) const = default;
  };

  using What = std::variant<Start, Mode, Clear, Print, Out, In, Open, Block, Key, Message, End>;

  // The kinds' names, in the order of `What`: the trace file's `ev`.
  static constexpr std::array<std::string_view, std::variant_size_v<What>> kNames = {
      "start", "mode", "clear", "print", "out", "in", "open", "block", "key", "message", "end"};

  Nanoseconds t = 0;
  What what;

  std::string_view name() const { return kNames[what.index()]; }
  template <class Kind>
  const Kind* as() const {
    return std::get_if<Kind>(&what);
  }
  bool operator==(const TraceEvent&) const = default;
};

}  // namespace morvo::machine
