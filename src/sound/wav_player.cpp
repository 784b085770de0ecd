#include "sound/wav_player.hpp"

#include <cstdint>
#include <limits>

#include "platform/files.hpp"
#include "platform/ports.hpp"
#include "platform/program.hpp"
#include "platform/strings.hpp"
#include "sound/blaster_settings.hpp"
#include "sound/dma_block.hpp"
#include "sound/dsp_access.hpp"
#include "sound/wav_header.hpp"

namespace morvo::sound {

using namespace platform;

namespace {

constexpr int16_t kSpeakerOn = 0xD1;
constexpr int16_t kSpeakerOff = 0xD3;
constexpr uint16_t kInterruptControllerPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

}  // namespace

void playWav(const std::string& fileName) {
  BlasterSettings& blaster = soundState.blaster;
  WavHeader& header = soundState.header;

  blaster.portBase = readBlasterSettings();
  if (blaster.portBase == kBlasterBadDmaChannel) failProgram(kBadDmaChannelMessage);
  if (blaster.portBase == kBlasterNoPortBase) failProgram(kNoPortBaseMessage);
  if (blaster.portBase == kBlasterNotSet) failProgram(kNoBlasterMessage);

  if (!resetDsp()) failProgram(kNoResetMessage);

  readWavHeader(fileName);
  if (!header.valid) failProgram(kBadWaveMessage);
  // A data chunk with no bytes in it gives no block to play: the count of
  // a transfer is its length less one.
  if (header.dataLength <= 0) failProgram(kBadWaveMessage);

  writeDsp(kSpeakerOn);

  const int16_t fileNumber = nextFreeFileNumber();
  openBinaryFile(fileName, fileNumber);
  int16_t blockNumber = 0;
  seekFile(fileNumber, static_cast<int16_t>(header.dataPosition + 1));
  int32_t remaining = header.dataLength;
  do {
    // A 16-bit count that would pass 32767 overflows, as the program's integers do.
    if (blockNumber == std::numeric_limits<int16_t>::max()) raiseError(errors::kOverflow);
    ++blockNumber;
    const int16_t blockLength =
        maxBlockBytes < remaining ? maxBlockBytes : static_cast<int16_t>(remaining);
    remaining -= blockLength;
    std::string buffer = blanks(blockLength);
    readFromFile(fileNumber, buffer);
    playDmaBlock(buffer, blockLength, header.sampleRate, header.byteRate, header.channels,
                 blockNumber);
  } while (remaining > 0);

  writePort(kInterruptControllerPort, kEndOfInterrupt);
  closeFile(fileNumber);
  writeDsp(kSpeakerOff);
}

}  // namespace morvo::sound
