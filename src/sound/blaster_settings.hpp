#pragma once

#include <cstdint>

namespace morvo::sound {

// What `readBlasterSettings` returns when it finds no usable port; any
// positive result is the port base itself, and the driver keeps either in
// `portBase`.
enum BlasterResult : int16_t {
  // The variable is unset or empty, or names port 0.
  kBlasterNotSet = 0,
  // The port field reads 203 (0CBh).
  kBlasterNoPortBase = -1,
  // A port was found, but the DMA channel lies outside 0 to 7.
  kBlasterBadDmaChannel = -2,
};

// The card's port base from the BLASTER variable, or a `BlasterResult`.
// Sets `dmaChannel` whenever a positive port other than 203 was found.
int16_t readBlasterSettings();

}  // namespace morvo::sound
