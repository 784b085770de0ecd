#include "machine/port_bus.hpp"

#include "machine/trace_fan_out.hpp"

namespace morvo::machine {

void PortBus::claim(uint16_t first, uint16_t last, PortDevice* device) {
  ranges_.push_back({first, last, device});
}

PortDevice* PortBus::deviceAt(uint16_t port) const {
  for (const Range& r : ranges_) {
    if (port >= r.first && port <= r.last) return r.device;
  }
  return nullptr;
}

uint8_t PortBus::read(uint16_t port) {
  PortDevice* device = deviceAt(port);
  const uint8_t value = device ? device->readPort(port) : 0xFF;
  if (trace_) trace_->event({clock_ ? *clock_ : 0, TraceEvent::In{.port = port, .value = value}});
  return value;
}

bool PortBus::readIsSteady(uint16_t port) const {
  const PortDevice* device = deviceAt(port);
  return !device || device->readIsSteady(port);
}

void PortBus::write(uint16_t port, uint8_t value) {
  if (trace_) trace_->event({clock_ ? *clock_ : 0, TraceEvent::Out{.port = port, .value = value}});
  if (PortDevice* device = deviceAt(port)) device->writePort(port, value);
}

}  // namespace morvo::machine
