#pragma once

#include <cstdint>

namespace morvo::app {

// The melt's random source: a 24-bit linear congruential state.
inline constexpr uint32_t kRandomStartState = 327680;

void setRandomState(double value);
float nextRandom();

// The state itself, for a fresh run and for inspection.
uint32_t& randomState();

}  // namespace morvo::app
