#pragma once

#include <vector>

namespace morvo::host::convert {

// Decoded sound: float samples, -1 to 1, the channels of each moment one
// after the other.
struct PcmSound {
  int rate_hz = 0;
  int channels = 0;
  std::vector<float> samples;
};

}  // namespace morvo::host::convert
