#include "sound/wav_header.hpp"

#include <cstdint>

#include "platform/files.hpp"
#include "platform/strings.hpp"
#include "sound/sound_state.hpp"

namespace morvo::sound {

using namespace platform;

namespace {

constexpr int16_t kChunkIdBytes = 4;
constexpr int32_t kFormatFieldBytes = 16;
constexpr int16_t kSampleBits = 8;

std::string readChunkId(int16_t fileNumber) {
  std::string id = blanks(kChunkIdBytes);
  readFromFile(fileNumber, id);
  return id;
}

bool idIs(const std::string& id, const char* expected) {
  return compare(upperCase(id), expected) == 0;
}

}  // namespace

void readWavHeader(const std::string& fileName) {
  WavHeader& header = soundState.header;
  const int16_t fileNumber = nextFreeFileNumber();
  openBinaryFile(fileName, fileNumber);

  const std::string riffId = readChunkId(fileNumber);
  int32_t riffSize = 0;
  readFromFile(fileNumber, riffSize);
  const std::string formType = readChunkId(fileNumber);
  const std::string formatId = readChunkId(fileNumber);
  int32_t formatSize = 0;
  readFromFile(fileNumber, formatSize);
  int16_t formatTag = 0;
  readFromFile(fileNumber, formatTag);
  readFromFile(fileNumber, header.channels);
  readFromFile(fileNumber, header.sampleRate);
  readFromFile(fileNumber, header.byteRate);
  int16_t blockAlign = 0;
  readFromFile(fileNumber, blockAlign);
  int16_t bitsPerSample = 0;
  readFromFile(fileNumber, bitsPerSample);

  // The rest of the format chunk, counted in 16 bits as the reader keeps it.
  const auto skip = static_cast<int16_t>(static_cast<uint32_t>(formatSize) -
                                         static_cast<uint32_t>(kFormatFieldBytes));
  std::string skipped = blanks(1);
  for (int i = 1; i <= skip; ++i) readFromFile(fileNumber, skipped);

  std::string chunkId = readChunkId(fileNumber);
  if (idIs(chunkId, "FACT")) {
    // Taken to hold just the sample count, whatever size it gives.
    int32_t factSize = 0;
    readFromFile(fileNumber, factSize);
    int32_t factValue = 0;
    readFromFile(fileNumber, factValue);
    chunkId = readChunkId(fileNumber);
  }
  readFromFile(fileNumber, header.dataLength);
  header.dataPosition = filePosition(fileNumber);
  closeFile(fileNumber);

  if (idIs(riffId, "RIFF") && idIs(formType, "WAVE") && idIs(chunkId, "DATA") &&
      idIs(formatId, "FMT ") && bitsPerSample == kSampleBits) {
    header.valid = true;
  }
}

}  // namespace morvo::sound
