#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/inspect/sound_transfers.hpp"
#include "machine/trace_sink.hpp"

namespace morvo::host {

// A run on emulated time, as its events tell it: the stages, what was
// printed, the sound's blocks, the picture's decoding, the melt's blocks,
// the keys taken and the end. Times are kept to the microsecond, as the
// trace file keeps them, so that a run read live and the same run read back
// from its trace give the same timeline.
struct Timeline {
  struct Span {
    machine::Nanoseconds start = 0;
    std::optional<machine::Nanoseconds> end;  // none while it lasts
    bool operator==(const Span&) const = default;
  };
  struct Stage {
    std::string name;  // text, sound, picture, hold, melt, credits
    Span span;
    bool operator==(const Stage&) const = default;
  };
  struct Print {
    machine::Nanoseconds t = 0;
    int row = 0;
    int col = 0;
    int colour = 0;
    std::string text;
    bool operator==(const Print&) const = default;
  };
  struct MeltBlock {
    machine::Nanoseconds t = 0;
    int step = 0;
    int x = 0;
    int y = 0;
    bool operator==(const MeltBlock&) const = default;
  };
  struct KeyTaken {
    machine::Nanoseconds t = 0;
    std::vector<uint8_t> codes;
    bool operator==(const KeyTaken&) const = default;
  };
  struct End {
    machine::Nanoseconds t = 0;
    std::string reason;
    bool operator==(const End&) const = default;
  };

  std::vector<Stage> stages;
  std::vector<Print> prints;
  std::vector<SoundTransfers::Block> sound_blocks;
  // From the picture's open to the hold.
  std::optional<Span> decoding;
  std::vector<MeltBlock> melt_blocks;
  std::vector<KeyTaken> keys;
  // The clock's ticks from the start to the end (or the last event). The
  // trace gives the time of day at the start only to its tick, not where in
  // the tick the run began: the ticks are counted as if it began at one.
  uint64_t ticks = 0;
  std::optional<End> end;
  // The first failure message or run-time error report.
  std::optional<std::string> message;
  machine::Nanoseconds last_t = 0;

  bool operator==(const Timeline&) const = default;
};

// Builds the timeline of a run from its events, read from its start: live,
// as a reader of the machine's events, or from a trace file's events.
//
// The stages begin at these events, each stage ending where the next one
// begins, the last at the end:
//   text     the start;
//   sound    the first port access, open or message after it (the
//            typewriter only prints and waits);
//   picture  the first clear after that (the picture's own);
//   hold     the hold's length before the first melt block, or the
//            picture's start if that is later: the end of the decoding is
//            no event, and the hold is a wait of fixed length on the clock,
//            exact to a tick (it is 6 s, so 109 or 110 ticks);
//   melt     the first melt block;
//   credits  the first clear after that.
// A run that fails or is ended early has the stages it reached.
class TimelineBuilder : public machine::TraceSink {
 public:
  void event(const machine::TraceEvent& event) override;
  const Timeline& timeline() const { return timeline_; }

 private:
  enum class Phase { beforeStart, text, sound, picture, melt, credits, ended };
  void begin(Phase phase, const char* name, machine::Nanoseconds t);
  void closeStage(machine::Nanoseconds t);
  void advanceStage(const machine::TraceEvent& event, machine::Nanoseconds t);
  void note(const machine::TraceEvent& event, machine::Nanoseconds t);

  Timeline timeline_;
  Phase phase_ = Phase::beforeStart;
  SoundTransfers transfers_;
};

}  // namespace morvo::host
