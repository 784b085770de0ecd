#include "machine/pic_8259.hpp"

namespace morvo::machine {

namespace {

constexpr uint8_t kIcw1 = 0x10;
constexpr uint8_t kIcw1NeedsIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw2NonSpecificEoi = 0x20;
constexpr uint8_t kOcw2SpecificEoi = 0x60;

// The highest-priority line set in `bits` as a one-bit mask, 0 when none.
constexpr uint8_t highestPriority(uint8_t bits) {
  return bits & static_cast<uint8_t>(-bits);
}

}  // namespace

void Pic8259::raise(int line) {
  if (line < 0 || line > 7) return;
  irr_ |= static_cast<uint8_t>(1u << line);
  acceptRequests();
}

void Pic8259::lower(int line) {
  if (line < 0 || line > 7) return;
  irr_ &= static_cast<uint8_t>(~(1u << line));
}

void Pic8259::acceptRequests() {
  const uint8_t request = highestPriority(irr_ & static_cast<uint8_t>(~imr_));
  if (request == 0) return;
  // A line in service blocks itself and every line of lower priority.
  const uint8_t in_service = highestPriority(isr_);
  if (in_service != 0 && in_service <= request) return;
  isr_ |= request;
  irr_ &= static_cast<uint8_t>(~request);
}

uint8_t Pic8259::readPort(uint16_t port) {
  if (port == kDataPort) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::writePort(uint16_t port, uint8_t value) {
  if (port == kDataPort) {
    writeData(value);
  } else {
    writeCommand(value);
  }
}

void Pic8259::writeCommand(uint8_t value) {
  if (value & kIcw1) {
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    read_isr_ = false;
    icw_pending_ = 1 + ((value & kIcw1Single) ? 0 : 1) + ((value & kIcw1NeedsIcw4) ? 1 : 0);
    return;
  }
  if (value & kOcw3) {
    if (value & kOcw3ReadRegister) read_isr_ = (value & kOcw3ReadIsr) != 0;
    return;
  }
  // OCW2. Rotation and priority setting are not modelled: the priority
  // stays fixed.
  if ((value & 0xE0) == kOcw2NonSpecificEoi) {
    isr_ &= static_cast<uint8_t>(~highestPriority(isr_));
  } else if ((value & 0xE0) == kOcw2SpecificEoi) {
    isr_ &= static_cast<uint8_t>(~(1u << (value & 0x07)));
  }
  acceptRequests();
}

void Pic8259::writeData(uint8_t value) {
  if (icw_pending_ > 0) {
    // ICW2 to ICW4: vector base, cascade wiring and mode, none of which
    // changes what this machine does with a request.
    --icw_pending_;
    return;
  }
  imr_ = value;
  acceptRequests();
}

}  // namespace morvo::machine
