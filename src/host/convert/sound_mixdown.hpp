#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/convert/sound.hpp"

namespace morvo::host::convert {

// The presentation's one channel of `sound` at `rate_hz`: the mean of its
// channels at each moment (as sound tools mix down, so that a full-scale
// stereo sound does not clip), resampled by a Kaiser-windowed sinc cut off
// at 95 % of the lower rate's Nyquist frequency: flat to about 85 % of it,
// and what lies above it taken out rather than folded back. Only
// additions, multiplications and divisions make the result, so that every
// build (the native program, the page's module) gives the same samples for
// the same sound. A sound at `rate_hz` already keeps its samples. Nothing,
// with the reason in `error`, when the sound has no channels, no rate or
// fewer samples than a moment, or would make more than `most` samples.
std::optional<std::vector<float>> monoAt(const PcmSound& sound, int rate_hz, std::size_t most,
                                         std::string& error);

}  // namespace morvo::host::convert
