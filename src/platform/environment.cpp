#include "platform/environment.hpp"

#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "platform/strings.hpp"

namespace morvo::platform {

namespace {

// Every string handed out lies here: the single-cycle DMA of an 8-bit
// channel cannot cross a 64 KB page, and from this offset the longest
// string (32,767 bytes) still ends inside the data segment's page. Only one
// address is ever live, for the call that asked for it.
constexpr uint16_t kStringOffset = 0x0100;

void chargeServiceCall(std::size_t bytes) {
  machine::Machine& m = pc();
  m.charge(m.costs().service_call_ns +
           m.costs().string_byte_ns * static_cast<machine::Nanoseconds>(bytes));
}

}  // namespace

std::string environmentValue(const std::string& name) {
  // Tabs and line ends are blanks as much as the space is.
  if (name.empty() || name.find_first_of(" \t\n\r=") != std::string::npos) {
    raiseError(errors::kIllegalFunctionCall);
  }
  std::string value = pc().environment().value(name).value_or(std::string());
  chargeServiceCall(value.size());
  return value;
}

StringAddress stringAddress(const std::string& s) {
  if (s.size() > kMaxStringLength) raiseError(errors::kIllegalFunctionCall);
  machine::Machine& m = pc();
  const uint32_t physical = (static_cast<uint32_t>(kDataSegment) << 4) + kStringOffset;
  m.memory().write(physical, reinterpret_cast<const uint8_t*>(s.data()), s.size());
  chargeServiceCall(s.size());
  return StringAddress{kDataSegment, kStringOffset};
}

}  // namespace morvo::platform
