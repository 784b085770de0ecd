#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/trace_event.hpp"

namespace morvo::host {

// The sound's blocks, worked out from the port accesses alone, as the
// player programs the card and the DMA controller: where the card sits is
// learnt from its reset (a pulse of 1 then 0 on a port P, then AAh read
// from P + 4: the card's base is P - 6). A block begins when the DSP is told
// to play it (14h and its length, or 91h after 48h and its length); it is
// the block the DMA channel last unmasked was programmed with. The card's
// own busy states are not followed: the player waits them out.
class SoundTransfers {
 public:
  struct Block {
    machine::Nanoseconds t = 0;
    int channel = -1;         // -1 when no channel was unmasked
    uint32_t address = 0;     // where the channel starts: page and offset, in bytes
    uint32_t length = 0;      // the bytes (or words) the channel moves: its count + 1
    uint32_t dsp_length = 0;  // the bytes the DSP was told to play
    uint32_t rate_hz = 0;     // the bytes a second the time constant sets
    bool stereo = false;      // the mixer's output register
    bool operator==(const Block&) const = default;
  };

  void out(machine::Nanoseconds t, uint16_t port, uint8_t value);
  void in(uint16_t port, uint8_t value);
  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  struct Channel {
    uint16_t address = 0;
    uint16_t count = 0;
  };
  void dmaRegister(int controller, int reg, uint8_t value);
  void dspByte(machine::Nanoseconds t, uint8_t value);
  void play(machine::Nanoseconds t, uint32_t dsp_length);

  // The DMA controllers and their page registers.
  std::array<Channel, 8> channels_{};
  std::array<bool, 2> high_byte_next_{};
  std::array<uint8_t, 16> pages_{};
  int unmasked_ = -1;

  // The card.
  std::optional<uint16_t> last_out_port_;
  uint8_t last_out_value_ = 0;
  std::optional<uint16_t> pulsed_port_;
  std::optional<uint16_t> base_;
  uint8_t command_ = 0;
  int arguments_needed_ = 0;
  std::array<uint8_t, 2> arguments_{};
  std::size_t arguments_received_ = 0;
  uint8_t time_constant_ = 0;
  uint16_t high_speed_count_ = 0;
  uint8_t mixer_index_ = 0;
  bool stereo_ = false;

  std::vector<Block> blocks_;
};

}  // namespace morvo::host
