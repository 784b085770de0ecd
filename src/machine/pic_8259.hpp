#pragma once

#include <cstdint>

#include "machine/port_bus.hpp"

namespace morvo::machine {

// The master 8259 interrupt controller at ports 20h and 21h, with fixed
// priority (line 0 highest). Devices drive its request lines with `raise` and
// `lower`. This machine's processor runs with interrupts enabled and takes an
// unmasked request as soon as no line of equal or higher priority is in
// service; nothing behind the vector ends it, so the line stays in service
// until the program sends an end-of-interrupt.
class Pic8259 : public PortDevice {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kDataPort = 0x21;

  void raise(int line);
  void lower(int line);

  // The registers, one bit a line, for a view of the machine.
  struct State {
    uint8_t mask = 0;
    uint8_t request = 0;
    uint8_t in_service = 0;
  };
  State state() const { return {.mask = imr_, .request = irr_, .in_service = isr_}; }

  uint8_t readPort(uint16_t port) override;
  void writePort(uint16_t port, uint8_t value) override;

 private:
  void writeCommand(uint8_t value);
  void writeData(uint8_t value);
  void acceptRequests();

  uint8_t irr_ = 0;  // requests not yet taken
  uint8_t isr_ = 0;  // lines in service
  uint8_t imr_ = 0;  // masked lines
  bool read_isr_ = false;
  // Initialisation words still expected at the data port after ICW1.
  int icw_pending_ = 0;
};

}  // namespace morvo::machine
