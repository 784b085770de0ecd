#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/board_ports.hpp"
#include "machine/costs.hpp"
#include "machine/dma_8237.hpp"
#include "machine/dos_clock.hpp"
#include "machine/dos_environment.hpp"
#include "machine/emulated_time.hpp"
#include "machine/frontend.hpp"
#include "machine/idle_polls.hpp"
#include "machine/keyboard.hpp"
#include "machine/machine_config.hpp"
#include "machine/memory.hpp"
#include "machine/memory_directory.hpp"
#include "machine/pic_8259.hpp"
#include "machine/port_bus.hpp"
#include "machine/sound_blaster.hpp"
#include "machine/standard_input.hpp"
#include "machine/timed_device.hpp"
#include "machine/trace_event.hpp"
#include "machine/trace_fan_out.hpp"
#include "machine/trace_sink.hpp"
#include "machine/vga.hpp"

namespace morvo::machine {

// The emulated PC: one clock, the port bus and memory, and the devices on
// them. Every service charges its cost with `charge`, which moves emulated
// time and lets the devices and the frontend act when their time comes.
class Machine {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Powers the machine on again as `Machine(config)` would build it, for far
  // less than building one: memory and the frame buffers are cleared only
  // where they were written. No frontend or trace stays attached.
  void reset(MachineConfig config);

  Nanoseconds now() const { return now_; }
  // When the display refreshes next.
  Nanoseconds nextRefreshAt() const { return next_refresh_; }
  // At a display refresh that finds the program only waiting (a busy wait
  // on steady reads, or for a key that nobody typed yet), the time before
  // which nothing it shows or plays can change unless a key is typed; 0
  // when it may change at any time. A live host sleeps over the refreshes
  // before it.
  Nanoseconds quietUntil() const { return quiet_until_; }
  void charge(Nanoseconds cost) {
    polls_.forget();
    now_ += cost;
    if (now_ >= next_due_) runDue();
  }
  const Costs& costs() const { return costs_; }
  bool fastPaths() const { return config_.fast_paths; }

  // A clock reading and a port read, each charging its cost. When the same
  // few of them repeat with nothing else done in between, emulated time
  // moves over further rounds of them in one step, up to the moment one of
  // them could give another value, charged and traced as round by round.
  TimeOfDay readClock();
  uint8_t readPort(uint16_t port);
  // The charge of one look at an empty keyboard buffer by a program that
  // waits for a key and does nothing else until one comes.
  void chargeKeyWait(Nanoseconds cost);

  PortBus& ports() { return ports_; }
  Memory& memory() { return memory_; }
  Vga& vga() { return vga_; }
  const Vga& vga() const { return vga_; }
  KeyboardBuffer& keyboard() { return keyboard_; }
  const KeyboardBuffer& keyboard() const { return keyboard_; }
  const Dma8237& dma() const { return dma_; }
  const Pic8259& pic() const { return pic_; }
  // Null without a card.
  const SoundBlaster* soundBlaster() const { return sound_blaster_.get(); }
  KeySchedule& keySchedule() { return key_schedule_; }
  const DosClock& clock() const { return clock_; }
  const DosEnvironment& environment() const { return environment_; }
  StandardInput& standardInput() { return stdin_; }
  const std::filesystem::path& currentDirectory() const { return config_.current_directory; }
  MemoryDirectory* memoryDirectory() const { return config_.memory_directory.get(); }

  void setFrontend(Frontend* frontend) { frontend_ = frontend; }
  // The readers of the run's events. `setTrace` makes `trace` the only one
  // (none when null). Readers are not added or removed from inside one.
  void setTrace(TraceSink* trace);
  void addTraceReader(TraceSink& reader);
  void removeTraceReader(TraceSink& reader);
  bool traced() const { return !trace_.empty(); }
  // An event now, for every reader; without a reader it goes nowhere and
  // costs no more than the fields its caller filled in.
  template <class Kind>
  void trace(Kind&& what) {
    if (traced()) trace_.event({now_, std::forward<Kind>(what)});
  }

  // The time of day on the DOS clock now.
  TimeOfDay timeOfDay() const;
  // True when a key can still be read: one waits in the buffer, one is
  // scripted for later, or a person sits at the keyboard.
  bool keyMayArrive() const;
  bool personAtKeyboard() const { return frontend_ && frontend_->personAtKeyboard(); }

  // A device's next event may have moved (after a port write, say).
  void reschedule() { scheduleNext(); }
  void addTimedDevice(TimedDevice* device);

  // The picture is about to change mode or the run is about to end.
  void notifyBeforeModeChange();
  void notifyBeforeEnd();

 private:
  // Claims the devices' ports and starts the clock's schedule.
  void wire();
  // The port bus hands its accesses to the readers, or to nobody.
  void connectTrace();
  PortDevice* boardDevice(BoardDevice device);
  void runDue();
  void scheduleNext();
  Nanoseconds refreshPeriod() const;
  const DosClock::Tick& currentTick() const;
  void looked(Look look);
  void skipIdleRounds();
  void skipCycles(std::span<const Look> cycle, Nanoseconds cycle_ns, Nanoseconds cycles);
  void goThrough(std::span<const Look> cycle, Nanoseconds cycles);
  void goThroughOneRead(std::span<const Look> cycle, Nanoseconds cycles);
  Nanoseconds nextVisibleChangeAt() const;
  Nanoseconds nextSoundAt() const;
  // How long the busy wait that the last looks repeat goes on unchanged; 0
  // when they repeat none.
  Nanoseconds idleUntil() const;

  MachineConfig config_;
  Costs costs_;
  Nanoseconds now_ = 0;
  Nanoseconds next_due_ = 0;
  Nanoseconds next_refresh_ = 0;
  Nanoseconds quiet_until_ = 0;
  Memory memory_;
  PortBus ports_;
  Vga vga_;
  KeyboardBuffer keyboard_;
  KeySchedule key_schedule_;
  DosClock clock_;
  mutable DosClock::Tick tick_;  // the tick of the last reading
  IdlePolls polls_;
  DosEnvironment environment_;
  StandardInput stdin_;
  Dma8237 dma_;
  Pic8259 pic_;
  std::unique_ptr<SoundBlaster> sound_blaster_;  // absent without a card
  std::vector<TimedDevice*> devices_;
  Frontend* frontend_ = nullptr;
  TraceFanOut trace_;
};

}  // namespace morvo::machine
