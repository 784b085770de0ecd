#include "host/inspect/sound_transfers.hpp"

#include "machine/blaster_registers.hpp"
#include "machine/dma_registers.hpp"
#include "machine/sound_blaster.hpp"

namespace morvo::host {

namespace {

// The card's and the DMA controllers' registers, as the devices decode them.
using namespace machine::blaster_registers;
using namespace machine::dma_registers;
constexpr uint8_t kResetAnswer = machine::SoundBlaster::kResetAnswer;

}  // namespace

void SoundTransfers::out(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  if (port <= 0x0F) {
    dmaRegister(0, port, value);
  } else if (port >= 0x80 && port <= 0x8F) {
    pages_[port - 0x80u] = value;
  } else if (port >= 0xC0 && port <= 0xDF) {
    dmaRegister(1, (port - 0xC0) >> 1, value);
  }

  if (value == 0 && last_out_port_ == port && last_out_value_ == 1) pulsed_port_ = port;
  last_out_port_ = port;
  last_out_value_ = value;
  if (!base_) return;
  const auto offset = static_cast<uint16_t>(port - *base_);
  if (offset == kReset && value == 1) {
    arguments_needed_ = 0;
  } else if (offset == kWrite) {
    dspByte(t, value);
  } else if (offset == kMixerIndex) {
    mixer_index_ = value;
  } else if (offset == kMixerData && mixer_index_ == kMixerOutput) {
    stereo_ = (value & kMixerOutputStereo) != 0;
  }
}

void SoundTransfers::in(uint16_t port, uint8_t value) {
  if (pulsed_port_ && port == *pulsed_port_ - kReset + kReadData && value == kResetAnswer) {
    base_ = static_cast<uint16_t>(*pulsed_port_ - kReset);
  }
}

void SoundTransfers::dmaRegister(int controller, int reg, uint8_t value) {
  const int first = controller * 4;
  if (reg < 8) {
    Channel& ch = channels_[static_cast<std::size_t>(first + reg / 2)];
    uint16_t& word = reg % 2 ? ch.count : ch.address;
    bool& high = high_byte_next_[static_cast<std::size_t>(controller)];
    word = high ? static_cast<uint16_t>((word & 0x00FF) | value << 8)
                : static_cast<uint16_t>((word & 0xFF00) | value);
    high = !high;
    return;
  }
  switch (reg) {
    case kSingleMask:
      if ((value & 0x04) == 0) unmasked_ = first + (value & 3);
      break;
    case kClearFlipFlop:
    case kMasterClear:
      high_byte_next_[static_cast<std::size_t>(controller)] = false;
      break;
    default:
      break;
  }
}

void SoundTransfers::dspByte(machine::Nanoseconds t, uint8_t value) {
  if (arguments_needed_ > 0) {
    arguments_[arguments_received_++] = value;
    if (--arguments_needed_ > 0) return;
    const auto count = static_cast<uint16_t>(arguments_[1] << 8 | arguments_[0]);
    if (command_ == kSetTimeConstant) time_constant_ = arguments_[0];
    if (command_ == kSingleCycleOutput) play(t, count + 1u);
    if (command_ == kSetHighSpeedBlockSize) high_speed_count_ = count;
    return;
  }
  command_ = value;
  arguments_received_ = 0;
  arguments_ = {};
  if (value == kSetTimeConstant) arguments_needed_ = 1;
  if (value == kSingleCycleOutput || value == kSetHighSpeedBlockSize) arguments_needed_ = 2;
  if (value == kHighSpeedSingleCycleOutput) play(t, high_speed_count_ + 1u);
}

void SoundTransfers::play(machine::Nanoseconds t, uint32_t dsp_length) {
  Block block{.t = t,
              .dsp_length = dsp_length,
              .rate_hz = 1'000'000u / (256u - time_constant_),
              .stereo = stereo_};
  if (unmasked_ >= 0) {
    const Channel& ch = channels_[static_cast<std::size_t>(unmasked_)];
    const uint32_t page = pages_[kPagePortOf[static_cast<std::size_t>(unmasked_)] - 0x80u];
    block.channel = unmasked_;
    block.length = ch.count + 1u;
    // A word channel counts words from the page with its bit 0 dropped.
    block.address = unmasked_ < 4 ? page << 16 | ch.address
                                  : (page & 0xFE) << 16 | static_cast<uint32_t>(ch.address) << 1;
  }
  blocks_.push_back(block);
}

}  // namespace morvo::host
