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
  ports_.setTrace(trace_, &now_);
  next_refresh_ = refreshPeriod();
  scheduleNext();
}

Machine::~Machine() = default;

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

void Machine::setTrace(TraceSink* trace) {
  trace_ = trace ? trace : &null_trace_;
  ports_.setTrace(trace_, &now_);
}

void Machine::charge(Nanoseconds cost) {
  now_ += cost;
  if (now_ >= next_due_) runDue();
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
