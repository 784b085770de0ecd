#include "host/session/session.hpp"

#include <utility>

#include "app/presentation.hpp"
#include "host/session/program_stack.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

// The frontend the machine calls on the presentation's stack: it hands the
// run to the sinks once the view has started, and the control to the host
// at the refreshes the host asked for.
class Session::ProgramSide : public machine::Frontend {
 public:
  explicit ProgramSide(Session& session) : s_(session) {}

  void refresh(machine::Machine& /*machine*/) override { s_.atRefresh(); }
  void beforeModeChange(machine::Machine& machine) override {
    if (Frontend* sinks = s_.viewingSinks()) sinks->beforeModeChange(machine);
  }
  void beforeEnd(machine::Machine& machine) override {
    if (Frontend* sinks = s_.viewingSinks()) sinks->beforeEnd(machine);
  }
  bool personAtKeyboard() const override {
    return s_.settings_.person_at_keyboard && s_.now() < s_.settings_.person_until_ns;
  }
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override {
    if (s_.abandoning_) return;
    if (Frontend* sinks = s_.viewingSinks()) sinks->audio(machine, bytes, count, rate_hz, channels);
    // Only a host that plays takes the card's bytes.
    if (!s_.settings_.person_at_keyboard) return;
    s_.sound_.push_back({.bytes = std::vector<uint8_t>(bytes, bytes + count),
                         .rate_hz = rate_hz,
                         .channels = channels,
                         .at_ns = machine.now()});
  }
  void waitingForInput(machine::Machine& /*machine*/) override {
    s_.stopIfAsked();
    // A run may wait here for ever: what it wrote so far is written out.
    if (s_.hooks_.sync_outputs) s_.hooks_.sync_outputs();
  }

 private:
  Session& s_;
};

Session::Session(SessionSettings settings, SessionHooks hooks)
    : settings_(std::move(settings)),
      hooks_(std::move(hooks)),
      machine_(std::make_unique<machine::Machine>(settings_.machine)),
      program_side_(std::make_unique<ProgramSide>(*this)) {
  if (settings_.track_stage) stages_ = std::make_unique<StageTracker>();
  setTrace(nullptr);
}

Session::~Session() {
  abandonRun();
}

const machine::Vga& Session::vga() const {
  return machine_->vga();
}

machine::Nanoseconds Session::now() const {
  return machine_->now();
}

machine::Nanoseconds Session::nextRefreshAt() const {
  return machine_->nextRefreshAt();
}

machine::Nanoseconds Session::quietUntil() const {
  if (ended_ || typed_since_run_) return 0;
  const machine::Nanoseconds quiet_ns = machine_->quietUntil();
  return quiet_ns > nextRefreshAt() ? quiet_ns : 0;
}

void Session::setTrace(machine::TraceSink* trace) {
  trace_ = trace;
  machine_->setTrace(trace);
  if (stages_) machine_->addTraceReader(*stages_);
  for (machine::TraceSink* reader : readers_) machine_->addTraceReader(*reader);
}

void Session::addTraceReader(machine::TraceSink& reader) {
  readers_.push_back(&reader);
  machine_->addTraceReader(reader);
}

void Session::makeLive() {
  settings_.person_at_keyboard = true;
  if (!stages_) stages_ = std::make_unique<StageTracker>();
  setTrace(trace_);
}

void Session::setSinks(machine::Frontend* sinks) {
  sinks_ = sinks;
}

machine::Frontend* Session::viewingSinks() const {
  if (abandoning_ || !sinks_ || now() < settings_.view_from_ns) return nullptr;
  return sinks_;
}

void Session::start() {
  stack_ = std::make_unique<ProgramStack>([this] { runBody(); });
}

void Session::runBody() {
  machine_->setFrontend(program_side_.get());
  const platform::EndReason reason = app::runPresentation(*machine_);
  machine_->setFrontend(nullptr);
  if (abandoning_) return;
  ended_ = true;
  end_reason_ = reason;
}

void Session::resumeProgram() {
  if (ended_) return;
  typed_since_run_ = false;
  if (!stack_) start();
  stack_->resume();
}

void Session::advanceTo(machine::Nanoseconds target_ns) {
  if (ended_ || paused_) return;
  if (stack_ && stack_->started() && now() >= target_ns) return;
  target_ns_ = target_ns;
  resumeProgram();
}

void Session::step() {
  if (ended_) return;
  target_ns_ = stack_ && stack_->started() ? now() + 1 : 0;
  resumeProgram();
}

void Session::runToEnd() {
  if (ended_) return;
  target_ns_ = machine::TimedDevice::kNever;
  if (!stack_) {
    // Nothing will hand control back before the end: no stack of its own
    // is needed.
    runBody();
    return;
  }
  resumeProgram();
}

void Session::atRefresh() {
  stopIfAsked();
  if (machine::Frontend* sinks = viewingSinks()) sinks->refresh(*machine_);
  if (now() >= next_sync_ns_) {
    if (hooks_.sync_outputs) hooks_.sync_outputs();
    next_sync_ns_ = now() + machine::kNanosecondsPerSecond;
    // Writing out can itself be stopped by a signal (a pipe that nobody
    // reads): it is acted on before the run goes on.
    stopIfAsked();
  }
  if (now() >= target_ns_ && stack_ && stack_->started()) {
    stack_->yield();
    stopIfAsked();
  }
}

void Session::stopIfAsked() {
  using Cause = machine::HostQuit::Cause;
  // An abandoned run leaves no trace of its ending: its outputs are gone.
  if (abandoning_) throw machine::HostQuit{Cause::windowClosed};
  std::optional<Cause> cause = stop_cause_;
  if (!cause && hooks_.stop_requested) cause = hooks_.stop_requested();
  if (!cause && now() >= settings_.end_at_ns) cause = settings_.end_cause;
  if (!cause) return;
  stop_cause_ = cause;
  stopped_at_ns_ = now();
  throw machine::HostQuit{*cause};
}

void Session::type(machine::Keystroke key) {
  if (ended_) return;
  log_.add({.at = now(), .key = key});
  typed_since_run_ = true;
  machine_->keyboard().type(key);
}

void Session::stop(machine::HostQuit::Cause cause) {
  if (ended_) return;
  stop_cause_ = cause;
  target_ns_ = machine::TimedDevice::kNever;
  resumeProgram();
}

void Session::syncOutputsBefore(machine::Nanoseconds until_ns) {
  if (until_ns < next_sync_ns_) return;
  if (hooks_.sync_outputs) hooks_.sync_outputs();
  next_sync_ns_ = now() + machine::kNanosecondsPerSecond;
}

std::vector<SoundBatch> Session::takeSound() {
  return std::exchange(sound_, {});
}

SessionState Session::state() const {
  SessionState state{.time_ns = now(),
                     .stage = stages_ ? stages_->stage() : Stage::text,
                     .paused = paused_,
                     .ended = ended_,
                     .end_reason = end_reason_};
  if (ended_) state.stage = Stage::ended;
  return state;
}

void Session::abandonRun() {
  if (!stack_) return;
  if (stack_->started() && !stack_->finished()) {
    abandoning_ = true;
    machine_->setTrace(nullptr);
    stack_->resume();
  }
  stack_.reset();
  abandoning_ = false;
}

bool Session::seek(machine::Nanoseconds target_ns, std::string& refusal) {
  if (!ended_ && target_ns >= now()) {
    target_ns_ = target_ns;
    resumeProgram();
    return true;
  }
  return goBack(target_ns, refusal);
}

bool Session::goBack(machine::Nanoseconds target_ns, std::string& refusal) {
  if (rewind_ && !rewind_(refusal)) return false;
  abandonRun();
  log_.cutAt(target_ns);
  machine::MachineConfig config = settings_.machine;
  for (const InputLog::Entry& typed : log_.entries()) config.keys.push_back(typed);
  machine_->reset(std::move(config));
  if (stages_) stages_->reset();
  setTrace(trace_);
  ended_ = false;
  end_reason_ = platform::EndReason::normal;
  stop_cause_.reset();
  stopped_at_ns_ = 0;
  next_sync_ns_ = machine::kNanosecondsPerSecond;
  sound_.clear();
  target_ns_ = target_ns;
  resumeProgram();
  return true;
}

}  // namespace morvo::host
