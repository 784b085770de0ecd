#pragma once

#include <type_traits>

#include "machine/dos_clock.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

// The emulated PC's devices as their read-only views give them at one
// moment: plain values only, so that the look can be copied byte for byte
// to a module built from the same sources (the page's panel).
struct MachineLook {
  machine::Nanoseconds now = 0;
  machine::Vga::State vga;
  machine::Dma8237::State dma;
  bool has_card = false;
  machine::SoundBlaster::State dsp;
  machine::Pic8259::State pic;
  machine::KeyboardBuffer::State keyboard;
  machine::DosClock::Tick tick;
};
static_assert(std::is_trivially_copyable_v<MachineLook>);

inline MachineLook lookAt(const machine::Machine& machine) {
  MachineLook look;
  look.now = machine.now();
  look.vga = machine.vga().state();
  look.dma = machine.dma().state();
  if (const machine::SoundBlaster* card = machine.soundBlaster()) {
    look.has_card = true;
    look.dsp = card->state();
  }
  look.pic = machine.pic().state();
  look.keyboard = machine.keyboard().state();
  look.tick = machine.clock().tickAt(machine.now());
  return look;
}

}  // namespace morvo::host
