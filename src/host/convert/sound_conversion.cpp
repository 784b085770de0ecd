#include "host/convert/sound_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

namespace morvo::host::convert {

namespace {

constexpr uint16_t kPcmTag = 1;
constexpr uint32_t kFormatChunkBytes = 16;
// The RIFF size counts everything after its own field: the form type, the
// format chunk with its id and size, and the data chunk's id and size.
constexpr uint32_t kHeaderBytesCounted = 4 + 8 + kFormatChunkBytes + 8;

void putId(std::vector<uint8_t>& out, std::string_view id) {
  out.insert(out.end(), id.begin(), id.end());
}

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

uint8_t unsignedByte(float sample) {
  if (std::isnan(sample)) return 128;
  const float clipped = std::clamp(sample, -1.0f, 1.0f);
  return static_cast<uint8_t>(std::clamp(128L + std::lround(clipped * 128.0f), 0L, 255L));
}

std::optional<std::vector<uint8_t>> convertSound(const std::vector<float>& samples,
                                                 std::string& error) {
  if (samples.empty()) {
    error = "the sound has no samples";
    return std::nullopt;
  }
  static_assert(kMostWavSamples == std::numeric_limits<int32_t>::max() - kHeaderBytesCounted - 1);
  if (samples.size() > kMostWavSamples) {
    error = "the sound is longer than a WAV file holds";
    return std::nullopt;
  }
  const auto length = static_cast<uint32_t>(samples.size());
  const uint32_t pad = length % 2;
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytesCounted + 8 + length + pad);
  putId(out, "RIFF");
  putLittleEndian(out, kHeaderBytesCounted + length + pad, 4);
  putId(out, "WAVE");
  putId(out, "fmt ");
  putLittleEndian(out, kFormatChunkBytes, 4);
  putLittleEndian(out, kPcmTag, 2);
  putLittleEndian(out, 1, 2);
  putLittleEndian(out, kSoundRate_hz, 4);
  putLittleEndian(out, kSoundRate_hz, 4);
  putLittleEndian(out, 1, 2);
  putLittleEndian(out, 8, 2);
  putId(out, "data");
  putLittleEndian(out, length, 4);
  for (const float sample : samples) out.push_back(unsignedByte(sample));
  if (pad != 0) out.push_back(0x80);
  return out;
}

}  // namespace morvo::host::convert
