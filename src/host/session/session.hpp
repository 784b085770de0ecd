#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/session/input_log.hpp"
#include "host/session/stage.hpp"
#include "machine/frontend.hpp"
#include "machine/machine_config.hpp"
#include "machine/timed_device.hpp"
#include "platform/program.hpp"

namespace morvo::machine {
class Machine;
class TraceSink;
class Vga;
}  // namespace morvo::machine

namespace morvo::host {

class ProgramStack;
class StageTracker;

// What shapes a session's run, beyond the machine's own settings.
struct SessionSettings {
  machine::MachineConfig machine;  // its keys are the scripted ones
  // A person types keys while the run goes on (a window, a page), until
  // `person_until_ns`: the presentation then waits for keys rather than
  // ending at the end of its input.
  bool person_at_keyboard = false;
  machine::Nanoseconds person_until_ns = machine::TimedDevice::kNever;
  // The sinks see the run from here on (the view starts here).
  machine::Nanoseconds view_from_ns = 0;
  // The run is stopped at the first display refresh at or after this, with
  // `end_cause`.
  machine::Nanoseconds end_at_ns = machine::TimedDevice::kNever;
  machine::HostQuit::Cause end_cause = machine::HostQuit::Cause::until;
  // Keeps track of the stage for state(): it reads the trace's events.
  bool track_stage = false;
};

// What the host asks of a run from outside, polled on emulated time: a
// stop (a signal, say) and the moments to write the outputs out.
struct SessionHooks {
  std::function<std::optional<machine::HostQuit::Cause>()> stop_requested;
  // Once every emulated second, and while the run waits for redirected
  // input: the outputs write out what they hold.
  std::function<void()> sync_outputs;
};

// A batch of the card's bytes, as it played them.
struct SoundBatch {
  std::vector<uint8_t> bytes;
  uint32_t rate_hz = 0;
  int channels = 1;
  machine::Nanoseconds at_ns = 0;  // its last byte
};

struct SessionState {
  machine::Nanoseconds time_ns = 0;
  Stage stage = Stage::text;
  bool paused = false;
  bool ended = false;
  platform::EndReason end_reason = platform::EndReason::normal;
};

// The one place that drives a run. It owns the emulated PC and the
// presentation, which runs on a stack of its own and gives control back at
// display refreshes, so that every host is a loop over it: advance emulated
// time, type keys, pause, seek, stop. Sinks (capture, recording) stand in
// front of nothing and see every refresh of the run from the view's start,
// on the presentation's stack; the hosts see the run between steps.
class Session {
 public:
  Session(SessionSettings settings, SessionHooks hooks = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The machine, for setting it up before the run (standard input) and for
  // looking at it between steps.
  machine::Machine& machine() { return *machine_; }
  const machine::Vga& vga() const;
  void setTrace(machine::TraceSink* trace);
  // A reader of the run's events beside the trace (a view of the run): it
  // reads every run from power-on, a seek back's run again too, so it sees
  // a `start` first each time.
  void addTraceReader(machine::TraceSink& reader);
  void setHooks(SessionHooks hooks) { hooks_ = std::move(hooks); }
  void setSinks(machine::Frontend* sinks);
  // A person watches and types: the session keeps the stage and the card's
  // bytes for the host. Before the run starts.
  void makeLive();
  // What stopped the run from outside, if anything did.
  std::optional<machine::HostQuit::Cause> stopCause() const { return stop_cause_; }
  // The emulated time it was stopped at: the run's ending (closing its
  // files, say) takes a little longer.
  machine::Nanoseconds stoppedAt() const { return stopped_at_ns_; }

  // Runs until the first display refresh at or after `target_ns`, or the
  // end. Nothing moves while paused.
  void advanceTo(machine::Nanoseconds target_ns);
  // One display refresh further, paused or not.
  void step();
  // The whole run, on the caller's own stack when it has not started yet.
  void runToEnd();

  // A key typed by the person now, kept in the input log.
  void type(machine::Keystroke key);
  // Ends the run at once for `cause`.
  void stop(machine::HostQuit::Cause cause);
  void setPaused(bool paused) { paused_ = paused; }

  // Runs the same run again from power-on, free, up to `target_ns`, with the
  // keys typed before it; the keys typed after it are forgotten, and new
  // ones form a new branch. Forward, the run simply goes on to there.
  // False, with the reason, when the outputs cannot follow a run that goes
  // back (a trace on a pipe, a capture, a recording).
  bool seek(machine::Nanoseconds target_ns, std::string& refusal);
  // The same run again from power-on to where it stands now (the end, if
  // it ended), for a reader of its events added since it began.
  bool replay(std::string& refusal) { return goBack(now(), refusal); }
  // Back to power-on: a seek to 0.
  bool restart(std::string& refusal) { return seek(0, refusal); }
  // Whether going back is allowed: set false by a host whose outputs
  // cannot be rewritten.
  void setRewindable(std::function<bool(std::string& refusal)> rewind) {
    rewind_ = std::move(rewind);
  }

  SessionState state() const;
  bool ended() const { return ended_; }
  platform::EndReason endReason() const { return end_reason_; }
  machine::Nanoseconds now() const;
  // The emulated time of the next display refresh.
  machine::Nanoseconds nextRefreshAt() const;
  // Between steps: the time before which the run shows and plays nothing
  // new unless a key is typed (see Machine::quietUntil), beyond the next
  // refresh; 0 when the next refresh may show or play something, and once
  // a key was typed since the run last moved.
  machine::Nanoseconds quietUntil() const;
  // The host is about to wait for its events without running the PC, up to
  // emulated `until_ns`: the outputs write out what they hold now when they
  // would have by then.
  void syncOutputsBefore(machine::Nanoseconds until_ns);
  // The card's bytes played since the last call.
  std::vector<SoundBatch> takeSound();
  const InputLog& inputLog() const { return log_; }
  const SessionSettings& settings() const { return settings_; }

 private:
  class ProgramSide;

  void start();
  // The presentation, from power-on to its end, on whichever stack runs it.
  void runBody();
  void resumeProgram();
  // The sinks while the view runs, else none.
  machine::Frontend* viewingSinks() const;
  // On the presentation's stack, at a display refresh.
  void atRefresh();
  void stopIfAsked();
  void abandonRun();
  // From power-on again, free, up to `target_ns` (seek's way back).
  bool goBack(machine::Nanoseconds target_ns, std::string& refusal);

  SessionSettings settings_;
  SessionHooks hooks_;
  std::unique_ptr<machine::Machine> machine_;
  std::unique_ptr<ProgramSide> program_side_;
  std::unique_ptr<StageTracker> stages_;
  std::unique_ptr<ProgramStack> stack_;
  machine::TraceSink* trace_ = nullptr;
  std::vector<machine::TraceSink*> readers_;
  machine::Frontend* sinks_ = nullptr;
  std::function<bool(std::string&)> rewind_;
  InputLog log_;
  std::vector<SoundBatch> sound_;
  machine::Nanoseconds target_ns_ = 0;
  machine::Nanoseconds next_sync_ns_ = machine::kNanosecondsPerSecond;
  std::optional<machine::HostQuit::Cause> stop_cause_;
  machine::Nanoseconds stopped_at_ns_ = 0;
  bool typed_since_run_ = false;
  bool abandoning_ = false;
  bool paused_ = false;
  bool ended_ = false;
  platform::EndReason end_reason_ = platform::EndReason::normal;
};

}  // namespace morvo::host
