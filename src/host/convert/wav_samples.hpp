#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/convert/sound.hpp"

namespace morvo::host::convert {

// The samples of a PCM WAV file of any layout (its chunks in any order):
// unsigned 8-bit, signed 16-, 24- or 32-bit, or 32-bit float, any number of
// channels and rate, as floats the way FFmpeg's libraries make them (an
// integer sample divided by 2 to the power of its bits less one), so that
// the page reads a WAV into the same samples as the native decoder.
// Nothing when the file is none of those, or holds no whole sample.
std::optional<PcmSound> wavSamples(std::span<const uint8_t> file);

}  // namespace morvo::host::convert
