#include "sound/dma_block.hpp"

#include <array>

#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/numbers.hpp"
#include "platform/ports.hpp"
#include "platform/program.hpp"
#include "sound/card_waits.hpp"
#include "sound/dsp_access.hpp"
#include "sound/sound_state.hpp"

namespace morvo::sound {

using namespace platform;

namespace {

// One DMA channel's registers on its controller.
struct DmaPorts {
  uint16_t page = 0;
  uint16_t address = 0;
  uint16_t count = 0;
  uint16_t mask = 0;
  uint16_t mode = 0;
  uint16_t clear_flip_flop = 0;
  uint16_t status = 0;
  uint8_t terminal_count_bit = 0;
};

constexpr std::array<DmaPorts, 8> kDmaPorts = {{
    {0x87, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x08, 0x01},
    {0x83, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x08, 0x02},
    {0x81, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x08, 0x04},
    {0x82, 0x06, 0x07, 0x0A, 0x0B, 0x0C, 0x08, 0x08},
    {0x8F, 0xC0, 0xC2, 0xD4, 0xD6, 0xD8, 0xD0, 0x01},
    {0x8B, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 0xD0, 0x02},
    {0x89, 0xC8, 0xCA, 0xD4, 0xD6, 0xD8, 0xD0, 0x04},
    {0x8A, 0xCC, 0xCE, 0xD4, 0xD6, 0xD8, 0xD0, 0x08},
}};

constexpr uint8_t kMaskChannel = 0x04;
// Single transfer, address increment, no auto-initialisation, memory to
// device.
constexpr uint8_t kSingleReadMode = 0x48;

constexpr int16_t kSetTimeConstant = 0x40;
constexpr int16_t kSingleCycleOutput = 0x14;
constexpr int16_t kSetHighSpeedBlockSize = 0x48;
constexpr int16_t kHighSpeedSingleCycleOutput = 0x91;
// Above this many bytes a second the normal output cannot keep up.
constexpr int32_t kHighSpeedAboveByteRate = 22000;

constexpr uint16_t kMixerIndexPort = 0x04;
constexpr uint16_t kMixerDataPort = 0x05;
constexpr uint16_t kReadStatusPort = 0x0E;
constexpr uint8_t kMixerReset = 0x00;
constexpr uint8_t kMasterVolume = 0x22;
constexpr uint8_t kFullVolume = 0xFF;
constexpr uint8_t kOutputControl = 0x0E;
constexpr uint8_t kStereoFilterOff = 0x22;

uint16_t cardPort(uint16_t offset) {
  return static_cast<uint16_t>(soundState.blaster.portBase + offset);
}

void writeMixer(uint8_t reg, uint8_t value) {
  writePort(cardPort(kMixerIndexPort), reg);
  writePort(cardPort(kMixerDataPort), value);
}

uint8_t byteOf(int32_t value, int byte) {
  return static_cast<uint8_t>(value >> (8 * byte) & 0xFF);
}

}  // namespace

void playDmaBlock(const std::string& buffer, int16_t blockLength, int32_t sampleRate,
                  int32_t byteRate, int16_t channels, int16_t blockNumber) {
  const int32_t count = static_cast<uint16_t>(blockLength - 1);
  const StringAddress where = stringAddress(buffer);
  const int32_t address = static_cast<int32_t>(where.segment) * 16 + where.offset;

  const int16_t channel = soundState.blaster.dmaChannel;
  const DmaPorts& dma = kDmaPorts[static_cast<std::size_t>(channel)];
  const auto k = static_cast<uint8_t>(channel % 4);
  writePort(dma.mask, k + kMaskChannel);
  writePort(dma.clear_flip_flop, 0);
  writePort(dma.mode, k + kSingleReadMode);
  writePort(dma.address, byteOf(address, 0));
  writePort(dma.address, byteOf(address, 1));
  writePort(dma.page, byteOf(address, 2));
  writePort(dma.count, byteOf(count, 0));
  writePort(dma.count, byteOf(count, 1));
  writePort(dma.mask, k);

  if (blockNumber == 1) {
    // Worked out before the first DSP byte: a header the card cannot play
    // stops the program here.
    const int32_t product = multiply32(channels, sampleRate);
    const int16_t timeConstant = toInteger16(256.0 - divide(1000000.0, product));
    writeDsp(kSetTimeConstant);
    writeDsp(timeConstant);
    writeMixer(kMixerReset, 0);
    writeMixer(kMasterVolume, kFullVolume);
    if (channels == 2) writeMixer(kOutputControl, kStereoFilterOff);
  }

  const bool highSpeed = byteRate > kHighSpeedAboveByteRate;
  writeDsp(highSpeed ? kSetHighSpeedBlockSize : kSingleCycleOutput);
  writeDsp(byteOf(count, 0));
  writeDsp(byteOf(count, 1));
  if (highSpeed) writeDsp(kHighSpeedSingleCycleOutput);

  // The first read clears terminal counts left from earlier transfers.
  readPort(dma.status);
  const float start = timeOfDay();
  while ((readPort(dma.status) & dma.terminal_count_bit) == 0) {
    if (secondsSince(start) > kCardWaitLimit_s) failProgram(kDmaTimeoutMessage);
  }
  readPort(cardPort(kReadStatusPort));
}

}  // namespace morvo::sound
