#include "host/outputs/wav_file.hpp"

#include <algorithm>
#include <cstring>

namespace morvo::host {

namespace {

void putLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

bool idAt(const std::vector<uint8_t>& b, std::size_t at, const char* id) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, id, 4) == 0;
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> wavHeader(PcmFormat format, uint32_t data_bytes) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  const auto channels = static_cast<uint32_t>(format.channels);
  std::memcpy(&h[0], "RIFF", 4);
  putLe(&h[4], 36 + data_bytes + (data_bytes & 1), 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  putLe(&h[16], 16, 4);
  putLe(&h[20], 1, 2);  // PCM
  putLe(&h[22], channels, 2);
  putLe(&h[24], format.rate_hz, 4);
  putLe(&h[28], format.rate_hz * channels, 4);
  putLe(&h[32], channels, 2);
  putLe(&h[34], 8, 2);
  std::memcpy(&h[36], "data", 4);
  putLe(&h[40], data_bytes, 4);
  return h;
}

std::optional<WavContents> readWav(const std::vector<uint8_t>& b) {
  if (!idAt(b, 0, "RIFF") || !idAt(b, 8, "WAVE")) return std::nullopt;
  WavContents w;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = le(b, at + 4, 4);
    if (idAt(b, at, "fmt ") && at + 24 <= b.size()) {
      w.format.channels = static_cast<int>(le(b, at + 10, 2));
      w.format.rate_hz = le(b, at + 12, 4);
      w.bits = static_cast<int>(le(b, at + 22, 2));
    } else if (idAt(b, at, "data")) {
      const std::size_t end = std::min<std::size_t>(b.size(), at + 8 + size);
      w.data.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    b.begin() + static_cast<std::ptrdiff_t>(end));
      return w;
    }
    at += 8 + std::size_t{size} + (size & 1);
  }
  return std::nullopt;
}

}  // namespace morvo::host
