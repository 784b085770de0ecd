#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvo::host {

// 8-bit unsigned PCM in a RIFF/WAVE file: what the capture writes of the
// card's bytes, and what the asset generator writes of the shipped sound.
struct PcmFormat {
  uint32_t rate_hz = 0;
  int channels = 1;
};

inline constexpr std::size_t kWavHeaderBytes = 44;

// The 44-byte header in front of `data_bytes` bytes of samples. The RIFF
// size counts the pad byte that follows an odd-sized data chunk.
std::array<uint8_t, kWavHeaderBytes> wavHeader(PcmFormat format, uint32_t data_bytes);

// A RIFF/WAVE file taken apart by walking its chunks.
struct WavContents {
  PcmFormat format;
  int bits = 0;
  std::vector<uint8_t> data;  // cut at the end of the file
};

// Nothing when `file` is no RIFF/WAVE file or has no data chunk.
std::optional<WavContents> readWav(const std::vector<uint8_t>& file);

}  // namespace morvo::host
