#include "platform/ports.hpp"

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

uint8_t readPort(uint16_t port) {
  return pc().readPort(port);
}

void writePort(uint16_t port, uint8_t value) {
  machine::Machine& m = pc();
  m.ports().write(port, value);
  // The write may have started something on a device with a time of its own.
  m.reschedule();
  m.charge(m.costs().port_access_ns);
}

}  // namespace morvo::platform
