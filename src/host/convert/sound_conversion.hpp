#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvo::host::convert {

// The rate the presentation's sound is made for.
inline constexpr int kSoundRate_hz = 11025;

// The most samples a WAV file holds: its RIFF size is a signed 32-bit
// number, which counts the header's 36 bytes and a pad byte too.
inline constexpr std::size_t kMostWavSamples = 2147483647u - 36 - 1;

// One sample as an 8-bit unsigned byte: 128 + 128 x `sample`, rounded, the
// sample clipped to -1 to 1 first.
uint8_t unsignedByte(float sample);

// The WAV file the presentation plays for `samples` (mono, 11025 Hz): a
// format chunk of 16 bytes for 8-bit unsigned PCM, then the data chunk, one
// byte a sample. Nothing, with the reason in `error`, when there are no
// samples (an empty data chunk is refused) or more than a data chunk's
// signed 32-bit length holds.
std::optional<std::vector<uint8_t>> convertSound(const std::vector<float>& samples,
                                                 std::string& error);

}  // namespace morvo::host::convert
