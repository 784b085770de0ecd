#pragma once

#include <cstdint>

namespace morvo::sound {

// The card's port base from the BLASTER variable, or a code: 0 when the
// variable is unset, empty or names port 0; -1 for port 203 (0CBh); -2 when
// a port was found but the DMA channel lies outside 0 to 7. Sets
// `dmaChannel` whenever a positive port other than 203 was found.
int16_t readBlasterSettings();

}  // namespace morvo::sound
