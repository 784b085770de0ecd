#include "machine/machine.hpp"

#include <algorithm>

namespace morvo::machine {

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      costs_(Costs::forSpeed(config_.speed)),
      vga_(memory_),
      key_schedule_(config_.keys),
      clock_(config_.start_seconds),
      environment_(config_.environment),
      dma_(memory_) {
  wire();
}

Machine::~Machine() = default;

void Machine::reset(MachineConfig config) {
  config_ = std::move(config);
  costs_ = Costs::forSpeed(config_.speed);
  now_ = 0;
  next_due_ = 0;
  quiet_until_ = 0;
  memory_.clear();
  ports_ = PortBus();
  vga_.reset();
  keyboard_ = KeyboardBuffer();
  key_schedule_ = KeySchedule(config_.keys);
  clock_ = DosClock(config_.start_seconds);
  tick_ = DosClock::Tick();
  polls_ = IdlePolls();
  environment_ = DosEnvironment(config_.environment);
  stdin_.reset();
  dma_.reset();
  pic_ = Pic8259();
  sound_blaster_.reset();
  devices_.clear();
  frontend_ = nullptr;
  trace_.clear();
  wire();
}

void Machine::wire() {
  for (const BoardPorts& range : kBoardPorts) {
    ports_.claim(range.first, range.last, boardDevice(range.device));
  }
  if (config_.sound_card) {
    sound_blaster_ = std::make_unique<SoundBlaster>(
        SoundBlaster::Wiring{.base_port = config_.sb_port, .dma_channel = config_.sb_dma}, dma_,
        pic_, now_,
        [this](const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels) {
          if (frontend_) frontend_->audio(*this, bytes, count, rate_hz, channels);
        });
    ports_.claim(config_.sb_port,
                 static_cast<uint16_t>(config_.sb_port + SoundBlaster::kPortSpan - 1),
                 sound_blaster_.get());
    addTimedDevice(sound_blaster_.get());
  }
  stdin_.onWaiting([this] {
    if (frontend_) frontend_->waitingForInput(*this);
  });
  connectTrace();
  next_refresh_ = refreshPeriod();
  scheduleNext();
}

PortDevice* Machine::boardDevice(BoardDevice device) {
  switch (device) {
    case BoardDevice::vga:
      return &vga_;
    case BoardDevice::dma:
      return &dma_;
    case BoardDevice::pic:
      return &pic_;
  }
  return nullptr;
}

void Machine::connectTrace() {
  ports_.setTrace(traced() ? &trace_ : nullptr, &now_);
}

void Machine::setTrace(TraceSink* trace) {
  trace_.clear();
  if (trace) trace_.add(*trace);
  connectTrace();
}

void Machine::addTraceReader(TraceSink& reader) {
  trace_.add(reader);
  connectTrace();
}

void Machine::removeTraceReader(TraceSink& reader) {
  trace_.remove(reader);
  connectTrace();
}

const DosClock::Tick& Machine::currentTick() const {
  if (now_ >= tick_.next_at) tick_ = clock_.tickAt(now_);
  return tick_;
}

TimeOfDay Machine::timeOfDay() const {
  return config_.fast_paths ? currentTick().time : clock_.timeAt(now_);
}

TimeOfDay Machine::readClock() {
  if (!config_.fast_paths) {
    const TimeOfDay time = clock_.timeAt(now_);
    charge(costs_.clock_read_ns);
    return time;
  }
  const DosClock::Tick& tick = currentTick();
  const TimeOfDay time = tick.time;
  looked({.clock = true,
          .value = tick.ticks,
          .cost_ns = costs_.clock_read_ns,
          .steady_until = tick.next_at});
  return time;
}

uint8_t Machine::readPort(uint16_t port) {
  const uint8_t value = ports_.read(port);
  if (config_.fast_paths && ports_.readIsSteady(port)) {
    looked({.port = port,
            .value = value,
            .cost_ns = costs_.port_access_ns,
            .steady_until = TimedDevice::kNever});
  } else {
    charge(costs_.port_access_ns);
  }
  return value;
}

void Machine::looked(Look look) {
  now_ += look.cost_ns;
  polls_.record(look);
  if (now_ >= next_due_) {
    // Taken before the event, which makes the looks count afresh.
    quiet_until_ = idleUntil();
    polls_.eventHappened();
    runDue();
    quiet_until_ = 0;
    return;
  }
  skipIdleRounds();
}

void Machine::chargeKeyWait(Nanoseconds cost) {
  quiet_until_ = std::min(key_schedule_.nextAt(), nextSoundAt());
  charge(cost);
  quiet_until_ = 0;
}

Nanoseconds Machine::idleUntil() const {
  const std::span<const Look> cycle = polls_.repeating();
  if (cycle.empty()) return 0;
  Nanoseconds until = std::min(nextVisibleChangeAt(), nextSoundAt());
  for (const Look& look : cycle) until = std::min(until, look.steady_until);
  return until;
}

void Machine::skipIdleRounds() {
  const std::span<const Look> cycle = polls_.repeating();
  if (cycle.empty()) return;
  Nanoseconds cycle_ns = 0;
  Nanoseconds steady_until = TimedDevice::kNever;
  for (const Look& look : cycle) {
    cycle_ns += look.cost_ns;
    steady_until = std::min(steady_until, look.steady_until);
  }
  // Whole runs of twelve looks, each look and the charge after it before the
  // first moment that a look could see something else. Events before then
  // change nothing that the looks see: each runs at its own time, inside the
  // run that reaches it.
  const auto cycles_a_run = static_cast<Nanoseconds>(IdlePolls::kLooks / cycle.size());
  const Nanoseconds run_ns = cycle_ns * cycles_a_run;
  for (;;) {
    const Nanoseconds limit = std::min(steady_until, nextVisibleChangeAt());
    if (limit - 1 - now_ < run_ns) return;
    const Nanoseconds runs = (std::min(limit, next_due_) - 1 - now_) / run_ns;
    if (runs > 0) {
      skipCycles(cycle, cycle_ns, runs * cycles_a_run);
    } else {
      // The refresh that these rounds reach finds the wait going on.
      quiet_until_ = std::min(limit, nextSoundAt());
      goThrough(cycle, cycles_a_run);
      quiet_until_ = 0;
    }
  }
}

void Machine::skipCycles(std::span<const Look> cycle, Nanoseconds cycle_ns, Nanoseconds cycles) {
  const auto reads =
      std::count_if(cycle.begin(), cycle.end(), [](const Look& l) { return !l.clock; });
  if (!traced() || reads == 0) {
    now_ += cycles * cycle_ns;
    return;
  }
  // One read a cycle: evenly spaced, so the trace may take them at once.
  if (reads == 1) {
    Nanoseconds offset = 0;
    for (const Look& look : cycle) {
      if (!look.clock) {
        trace_.event({now_ + offset, TraceEvent::In{.port = look.port,
                                                    .value = static_cast<uint8_t>(look.value),
                                                    .count = static_cast<uint64_t>(cycles),
                                                    .every_ns = cycle_ns}});
      }
      offset += look.cost_ns;
    }
    now_ += cycles * cycle_ns;
    return;
  }
  goThrough(cycle, cycles);
}

void Machine::goThrough(std::span<const Look> cycle, Nanoseconds cycles) {
  const auto reads =
      std::count_if(cycle.begin(), cycle.end(), [](const Look& l) { return !l.clock; });
  if (traced() && reads == 1) {
    goThroughOneRead(cycle, cycles);
    return;
  }
  for (Nanoseconds c = 0; c < cycles; ++c) {
    for (const Look& look : cycle) {
      if (!look.clock) {
        trace(TraceEvent::In{.port = look.port, .value = static_cast<uint8_t>(look.value)});
      }
      now_ += look.cost_ns;
      if (now_ >= next_due_) runDue();
    }
  }
}

void Machine::goThroughOneRead(std::span<const Look> cycle, Nanoseconds cycles) {
  // The reads, one a cycle, are evenly spaced: those up to each event that
  // comes due are traced as one, before the event, as skipCycles traces
  // them.
  Nanoseconds cycle_ns = 0;
  TraceEvent::In reads{};
  for (const Look& look : cycle) {
    cycle_ns += look.cost_ns;
    if (!look.clock) reads = {.port = look.port, .value = static_cast<uint8_t>(look.value)};
  }
  reads.count = 0;
  Nanoseconds first_read = 0;
  const auto traceReads = [&] {
    if (reads.count == 0) return;
    TraceEvent::In traced = reads;
    if (traced.count > 1) traced.every_ns = cycle_ns;
    trace_.event({first_read, traced});
    reads.count = 0;
  };
  for (Nanoseconds c = 0; c < cycles; ++c) {
    for (const Look& look : cycle) {
      if (!look.clock && reads.count++ == 0) first_read = now_;
      now_ += look.cost_ns;
      if (now_ >= next_due_) {
        traceReads();
        runDue();
      }
    }
  }
  traceReads();
}

Nanoseconds Machine::nextVisibleChangeAt() const {
  Nanoseconds change = TimedDevice::kNever;
  for (const TimedDevice* device : devices_)
    change = std::min(change, device->nextVisibleChangeAt());
  return change;
}

Nanoseconds Machine::nextSoundAt() const {
  Nanoseconds sound = TimedDevice::kNever;
  for (const TimedDevice* device : devices_) sound = std::min(sound, device->nextSoundAt());
  return sound;
}

Nanoseconds Machine::refreshPeriod() const {
  return kNanosecondsPerSecond / vga_.geometry().refresh_hz;
}

void Machine::runDue() {
  key_schedule_.deliverUntil(now_, keyboard_);
  for (TimedDevice* device : devices_) {
    if (device->nextEventAt() <= now_) device->runUntil(now_);
  }
  if (now_ >= next_refresh_) {
    // A long service can cross several refreshes; the frontend sees the
    // picture once, as it stands now.
    while (next_refresh_ <= now_) next_refresh_ += refreshPeriod();
    scheduleNext();
    if (frontend_) frontend_->refresh(*this);
    vga_.refreshed();
  }
  scheduleNext();
}

void Machine::scheduleNext() {
  Nanoseconds next = std::min(next_refresh_, key_schedule_.nextAt());
  for (const TimedDevice* device : devices_) next = std::min(next, device->nextEventAt());
  next_due_ = next;
}

bool Machine::keyMayArrive() const {
  return !keyboard_.empty() || key_schedule_.pending() || personAtKeyboard();
}

void Machine::addTimedDevice(TimedDevice* device) {
  devices_.push_back(device);
  scheduleNext();
}

void Machine::notifyBeforeModeChange() {
  if (frontend_) frontend_->beforeModeChange(*this);
}

void Machine::notifyBeforeEnd() {
  if (frontend_) frontend_->beforeEnd(*this);
}

}  // namespace morvo::machine
