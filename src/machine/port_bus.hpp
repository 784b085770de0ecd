#pragma once

#include <cstdint>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

class TraceFanOut;

// A device that answers I/O ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t readPort(uint16_t port) = 0;
  virtual void writePort(uint16_t port, uint8_t value) = 0;
  // True when reading `port` again right away gives the same value and
  // leaves the device as the first read left it, until a write or the
  // device's next timed event: a busy wait on it may be skipped over.
  virtual bool readIsSteady(uint16_t /*port*/) const { return false; }
};

// The ISA I/O bus: devices claim port ranges; a read that no device claims
// floats high and gives FFh, a write to it goes nowhere.
class PortBus {
 public:
  void claim(uint16_t first, uint16_t last, PortDevice* device);

  uint8_t read(uint16_t port);
  void write(uint16_t port, uint8_t value);
  // A port no device claims always floats high.
  bool readIsSteady(uint16_t port) const;

  // Port accesses go to `trace` with the time that `clock` points at; to
  // nobody while `trace` is null.
  void setTrace(TraceFanOut* trace, const Nanoseconds* clock) {
    trace_ = trace;
    clock_ = clock;
  }

 private:
  struct Range {
    uint16_t first = 0;
    uint16_t last = 0;
    PortDevice* device = nullptr;
  };
  PortDevice* deviceAt(uint16_t port) const;

  std::vector<Range> ranges_;
  TraceFanOut* trace_ = nullptr;
  const Nanoseconds* clock_ = nullptr;
};

}  // namespace morvo::machine
