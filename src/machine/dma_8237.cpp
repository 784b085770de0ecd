#include "machine/dma_8237.hpp"

#include "machine/dma_registers.hpp"

namespace morvo::machine {

namespace {

using namespace dma_registers;

static_assert(kPagePortOf.size() == Dma8237::kChannels);

constexpr uint8_t kCommandDisable = 0x04;
constexpr uint8_t kModeTransferTypeMask = 0x0C;
constexpr uint8_t kModeReadTransfer = 0x08;
constexpr uint8_t kModeAutoInitialise = 0x10;
constexpr uint8_t kModeDecrement = 0x20;

std::size_t pageSlotOf(int channel) {
  return kPagePortOf[static_cast<std::size_t>(channel)] - 0x80u;
}

}  // namespace

uint8_t& Dma8237::pageOf(int channel) {
  return pages_[pageSlotOf(channel)];
}

Dma8237::State Dma8237::state() const {
  State state;
  for (int channel = 0; channel < kChannels; ++channel) {
    const Controller& controller = controllers_[static_cast<std::size_t>(channel / 4)];
    const auto k = static_cast<std::size_t>(channel % 4);
    const Channel& ch = controller.channels[k];
    state.channels[static_cast<std::size_t>(channel)] = {
        .page = pages_[pageSlotOf(channel)],
        .address = ch.current_address,
        .count = ch.current_count,
        .base_address = ch.base_address,
        .base_count = ch.base_count,
        .mode = ch.mode,
        .masked = ch.masked,
        .terminal_count = (controller.terminal_counts >> k & 1) != 0,
        .enabled = (controller.command & kCommandDisable) == 0};
  }
  return state;
}

bool Dma8237::serves(const Controller& controller, const Channel& ch) const {
  return (controller.command & kCommandDisable) == 0 && !ch.masked &&
         (ch.mode & kModeTransferTypeMask) == kModeReadTransfer;
}

uint32_t Dma8237::cyclesToTerminalCount(int channel) const {
  if (channel < 0 || channel >= kChannels) return 0;
  const Controller& controller = controllers_[static_cast<std::size_t>(channel / 4)];
  const Channel& ch = controller.channels[static_cast<std::size_t>(channel % 4)];
  return serves(controller, ch) ? ch.current_count + 1u : 0;
}

Dma8237::Cycle Dma8237::transferToDevice(int channel) {
  if (channel < 0 || channel >= kChannels) return {};
  Controller& controller = controllers_[static_cast<std::size_t>(channel / 4)];
  const auto k = static_cast<std::size_t>(channel % 4);
  Channel& ch = controller.channels[k];
  if (!serves(controller, ch)) return {};

  Cycle cycle;
  const uint32_t page = pageOf(channel);
  if (channel < 4) {
    cycle.count = 1;
    cycle.bytes[0] = memory_.read8(page << 16 | ch.current_address);
  } else {
    // The word controller drives address lines 1-16 from its register and
    // 17-23 from the page, whose bit 0 it ignores.
    const uint32_t address = (page & 0xFE) << 16 | static_cast<uint32_t>(ch.current_address) << 1;
    cycle.count = 2;
    cycle.bytes[0] = memory_.read8(address);
    cycle.bytes[1] = memory_.read8(address + 1);
  }
  // The address wraps within its 16 bits: the page never carries.
  ch.current_address =
      static_cast<uint16_t>(ch.current_address + ((ch.mode & kModeDecrement) ? -1 : 1));
  const bool terminal = ch.current_count == 0;
  ch.current_count = static_cast<uint16_t>(ch.current_count - 1);
  if (terminal) {
    controller.terminal_counts |= static_cast<uint8_t>(1u << k);
    if (ch.mode & kModeAutoInitialise) {
      ch.current_address = ch.base_address;
      ch.current_count = ch.base_count;
    } else {
      ch.masked = true;
    }
  }
  return cycle;
}

uint8_t Dma8237::readWordRegister(Controller& controller, uint16_t value) {
  const bool high = controller.high_byte_next;
  controller.high_byte_next = !high;
  return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Dma8237::writeWordRegister(Controller& controller, uint16_t& base, uint16_t& current,
                                uint8_t value) {
  const bool high = controller.high_byte_next;
  controller.high_byte_next = !high;
  base = high ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
              : static_cast<uint16_t>((base & 0xFF00) | value);
  current = base;
}

uint8_t Dma8237::readRegister(Controller& controller, int reg) {
  if (reg < kStatusOrCommand) {
    const Channel& ch = controller.channels[static_cast<std::size_t>(reg / 2)];
    return readWordRegister(controller, reg % 2 ? ch.current_count : ch.current_address);
  }
  if (reg == kStatusOrCommand) {
    // Requests are served the moment they are made, so no request bit is
    // ever seen pending; reading the status clears the terminal counts.
    const uint8_t status = controller.terminal_counts;
    controller.terminal_counts = 0;
    return status;
  }
  return 0xFF;
}

void Dma8237::writeRegister(Controller& controller, int reg, uint8_t value) {
  if (reg < kStatusOrCommand) {
    Channel& ch = controller.channels[static_cast<std::size_t>(reg / 2)];
    if (reg % 2) {
      writeWordRegister(controller, ch.base_count, ch.current_count, value);
    } else {
      writeWordRegister(controller, ch.base_address, ch.current_address, value);
    }
    return;
  }
  switch (reg) {
    case kStatusOrCommand:
      controller.command = value;
      break;
    case kSingleMask:
      controller.channels[value & 3].masked = (value & 0x04) != 0;
      break;
    case kMode:
      controller.channels[value & 3].mode = value;
      break;
    case kClearFlipFlop:
      controller.high_byte_next = false;
      break;
    case kMasterClear:
      controller.command = 0;
      controller.high_byte_next = false;
      controller.terminal_counts = 0;
      for (Channel& ch : controller.channels) ch.masked = true;
      break;
    case kClearAllMasks:
      for (Channel& ch : controller.channels) ch.masked = false;
      break;
    case kWriteAllMasks:
      for (std::size_t k = 0; k < 4; ++k) controller.channels[k].masked = (value >> k & 1) != 0;
      break;
    default:
      // The request register: software requests serve memory-to-memory
      // transfers, which this machine has no use for.
      break;
  }
}

uint8_t Dma8237::readPort(uint16_t port) {
  if (port <= kFirstControllerLastPort) return readRegister(controllers_[0], port);
  if (port >= kFirstPagePort && port <= kLastPagePort) return pages_[port - 0x80];
  if (port >= kSecondControllerFirstPort && port <= kSecondControllerLastPort) {
    return readRegister(controllers_[1], (port - kSecondControllerFirstPort) >> 1);
  }
  return 0xFF;
}

bool Dma8237::readIsSteady(uint16_t port) const {
  return port == kFirstControllerFirstPort + kStatusOrCommand ||
         port == kSecondControllerFirstPort + 2 * kStatusOrCommand;
}

void Dma8237::writePort(uint16_t port, uint8_t value) {
  if (port <= kFirstControllerLastPort) {
    writeRegister(controllers_[0], port, value);
  } else if (port >= kFirstPagePort && port <= kLastPagePort) {
    pages_[port - 0x80] = value;
  } else if (port >= kSecondControllerFirstPort && port <= kSecondControllerLastPort) {
    writeRegister(controllers_[1], (port - kSecondControllerFirstPort) >> 1, value);
  }
}

}  // namespace morvo::machine
