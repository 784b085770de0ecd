#pragma once

#include <bitset>
#include <string>

#include "host/inspect/machine_look.hpp"
#include "host/inspect/sound_envelope.hpp"
#include "host/inspect/timeline.hpp"
#include "machine/frontend.hpp"
#include "machine/recent_port_accesses.hpp"
#include "machine/trace_sink.hpp"

namespace morvo::machine {
class Machine;
}

namespace morvo::host {

// A run as a live view shows it: a reader of its events (its timeline, its
// last port accesses) and a sink of its refreshes and sound (the bytes the
// card played, the DAC entries written between two looks). Each run from
// power-on, a seek back's too, begins with a `start`: the view begins
// afresh there. A view in another module than the run's (the page's panel)
// is handed the same through refreshed(), played() and the machine's look.
class RunView final : public machine::TraceSink, public machine::Frontend {
 public:
  void event(const machine::TraceEvent& event) override;
  void refresh(machine::Machine& machine) override;
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

  // The DAC entries written since the refresh before.
  void refreshed(const std::bitset<256>& written) { written_ |= written; }
  // `count` bytes of `channels` interleaved that the card played, the last
  // at `last_at`.
  void played(machine::Nanoseconds last_at, const uint8_t* bytes, std::size_t count,
              uint32_t rate_hz, int channels) {
    sound_.add(last_at, bytes, count, rate_hz, channels);
  }

  // Forgets the run read so far, for another one.
  void reset();
  // Counts the runs begun: a view that keeps what it read of one run knows
  // from it when to start again.
  int run() const { return run_; }
  const Timeline& timeline() const { return builder_.timeline(); }
  const SoundEnvelope& sound() const { return sound_; }

  // inspectJson of `machine` with one more field: "palette_marked", the DAC
  // entries written between the last look at an earlier emulated time and
  // now (the marks stay while emulated time stands still).
  std::string look(const machine::Machine& machine);
  std::string look(const MachineLook& machine);

 private:
  TimelineBuilder builder_;
  machine::RecentPortAccesses recent_;
  SoundEnvelope sound_;
  std::bitset<256> written_;
  std::bitset<256> marked_;
  machine::Nanoseconds looked_at_ = -1;
  int run_ = 0;
};

}  // namespace morvo::host
