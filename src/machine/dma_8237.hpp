#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/memory.hpp"
#include "machine/port_bus.hpp"

namespace morvo::machine {

// The AT's two 8237 DMA controllers and their page registers: channels 0-3
// move bytes (ports 00h-0Fh), channels 4-7 move 16-bit words (ports C0h-DFh,
// every register on an even port). A device reaches a channel through its
// request line, `transferToDevice`, which is answered at once with one
// transfer cycle.
class Dma8237 : public PortDevice {
 public:
  static constexpr uint16_t kFirstControllerFirstPort = 0x00;
  static constexpr uint16_t kFirstControllerLastPort = 0x0F;
  static constexpr uint16_t kFirstPagePort = 0x81;
  static constexpr uint16_t kLastPagePort = 0x8F;
  static constexpr uint16_t kSecondControllerFirstPort = 0xC0;
  static constexpr uint16_t kSecondControllerLastPort = 0xDF;
  static constexpr int kChannels = 8;

  // What one cycle moved from memory to the device: one byte on channels
  // 0-3, a word (low byte first) on channels 4-7, nothing when the channel
  // does not serve the request.
  struct Cycle {
    std::size_t count = 0;
    std::array<uint8_t, 2> bytes{};
  };

  explicit Dma8237(Memory& memory) : memory_(memory) {}

  // Every channel masked and idle, as at power-on.
  void reset() {
    controllers_ = {};
    pages_ = {};
  }

  // The device on `channel` asks for its next unit. Served only when the
  // controller is enabled, the channel unmasked and programmed for a read
  // transfer (memory to device); at the terminal count the channel's status
  // bit is set and, without auto-initialisation, the channel masks itself.
  Cycle transferToDevice(int channel);
  // The cycles that requests on `channel` will be served before its
  // terminal count, that one included; 0 while the channel serves none.
  uint32_t cyclesToTerminalCount(int channel) const;

  // One channel as a view of the machine shows it: words on channels 4-7.
  struct ChannelState {
    uint8_t page = 0;
    uint16_t address = 0;  // the next one the channel moves
    uint16_t count = 0;    // the cycles left, less one
    uint16_t base_address = 0;
    uint16_t base_count = 0;
    uint8_t mode = 0;  // the mode register as written
    bool masked = true;
    // Reached since the controller's status was last read.
    bool terminal_count = false;
    // Its controller is enabled.
    bool enabled = true;
  };
  struct State {
    std::array<ChannelState, kChannels> channels{};
  };
  State state() const;

  uint8_t readPort(uint16_t port) override;
  void writePort(uint16_t port, uint8_t value) override;
  // The status registers: a read clears the terminal counts once. The word
  // registers are not, their flip-flop turns at every read.
  bool readIsSteady(uint16_t port) const override;

 private:
  struct Channel {
    uint16_t base_address = 0;
    uint16_t current_address = 0;
    uint16_t base_count = 0;
    uint16_t current_count = 0;
    uint8_t mode = 0;
    bool masked = true;
  };
  struct Controller {
    std::array<Channel, 4> channels{};
    bool high_byte_next = false;  // the byte pointer flip-flop
    uint8_t command = 0;
    uint8_t terminal_counts = 0;  // status bits 0-3
  };

  uint8_t readRegister(Controller& controller, int reg);
  void writeRegister(Controller& controller, int reg, uint8_t value);
  // Low byte, then high byte, as the flip-flop says.
  uint8_t readWordRegister(Controller& controller, uint16_t value);
  void writeWordRegister(Controller& controller, uint16_t& base, uint16_t& current, uint8_t value);
  uint8_t& pageOf(int channel);
  bool serves(const Controller& controller, const Channel& channel) const;

  Memory& memory_;
  std::array<Controller, 2> controllers_{};
  std::array<uint8_t, 16> pages_{};  // ports 80h-8Fh
};

}  // namespace morvo::machine
