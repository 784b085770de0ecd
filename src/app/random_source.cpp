#include "app/random_source.hpp"

#include <cstring>

namespace morvo::app {

uint32_t& randomState() {
  static uint32_t state = kRandomStartState;
  return state;
}

void setRandomState(double value) {
  uint64_t pattern = 0;
  std::memcpy(&pattern, &value, sizeof pattern);
  const uint32_t mixed = static_cast<uint32_t>(((pattern >> 48) ^ (pattern >> 32)) & 0xFFFF);
  uint32_t& s = randomState();
  s = (s & 0xFF) | (mixed << 8);
}

float nextRandom() {
  uint32_t& s = randomState();
  s = (s * 16598013u + 12820163u) & 0xFFFFFF;
  return static_cast<float>(s) / 16777216.0f;
}

}  // namespace morvo::app
