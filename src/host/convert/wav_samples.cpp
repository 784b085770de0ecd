#include "host/convert/wav_samples.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/convert/byte_reader.hpp"

namespace morvo::host::convert {

namespace {

constexpr int kPcmTag = 1;
constexpr int kFloatTag = 3;
constexpr int kExtensibleTag = 0xFFFE;
constexpr int kMostChannels = 64;

struct Format {
  int tag = 0;
  int channels = 0;
  int rate_hz = 0;
  int bits = 0;
};

float sampleAt(const uint8_t* at, const Format& format) {
  switch (format.bits) {
    case 8:
      return static_cast<float>(at[0] - 0x80) * (1.0f / 128);
    case 16:
      return static_cast<float>(static_cast<int16_t>(at[0] | at[1] << 8)) * (1.0f / 32768);
    case 24: {
      const auto value = static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 8 |
                                              static_cast<uint32_t>(at[1]) << 16 |
                                              static_cast<uint32_t>(at[2]) << 24);
      return static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
    default: {
      const uint32_t bits = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                            static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
      if (format.tag == kFloatTag) {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
      return static_cast<float>(static_cast<int32_t>(bits)) * (1.0f / 2147483648.0f);
    }
  }
}

bool usable(const Format& format) {
  if (format.channels < 1 || format.channels > kMostChannels || format.rate_hz < 1) return false;
  if (format.tag == kFloatTag) return format.bits == 32;
  return format.tag == kPcmTag &&
         (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
}

}  // namespace

std::optional<PcmSound> wavSamples(std::span<const uint8_t> file) {
  ByteReader reader(file);
  if (reader.text(4) != "RIFF") return std::nullopt;
  reader.skip(4);
  if (reader.text(4) != "WAVE") return std::nullopt;
  Format format;
  while (!reader.pastEnd() && reader.position() + 8 <= file.size()) {
    const std::string id = reader.text(4);
    const auto size = static_cast<uint32_t>(reader.dword());
    const std::size_t start = reader.position();
    if (id == "fmt " && size >= 16) {
      format.tag = static_cast<uint16_t>(reader.word());
      format.channels = static_cast<uint16_t>(reader.word());
      format.rate_hz = reader.dword();
      reader.skip(6);
      format.bits = static_cast<uint16_t>(reader.word());
      // The extensible layout names its samples' kind in the first two
      // bytes of its sub-format.
      if (format.tag == kExtensibleTag && size >= 40) {
        reader.skip(8);
        format.tag = static_cast<uint16_t>(reader.word());
      }
    } else if (id == "data") {
      if (!usable(format)) return std::nullopt;
      const std::size_t frame_bytes =
          static_cast<std::size_t>(format.bits / 8) * static_cast<std::size_t>(format.channels);
      const std::size_t bytes = std::min<std::size_t>(size, file.size() - start);
      const std::size_t frames = bytes / frame_bytes;
      if (frames == 0) return std::nullopt;
      PcmSound sound{format.rate_hz, format.channels, {}};
      sound.samples.reserve(frames * static_cast<std::size_t>(format.channels));
      const std::size_t sample_bytes = static_cast<std::size_t>(format.bits / 8);
      for (std::size_t at = start; at + sample_bytes <= start + frames * frame_bytes;
           at += sample_bytes) {
        sound.samples.push_back(sampleAt(file.data() + at, format));
      }
      return sound;
    }
    reader.skip(start + size + (size & 1) - reader.position());
  }
  return std::nullopt;
}

}  // namespace morvo::host::convert
