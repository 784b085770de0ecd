#pragma once

#include <cstdint>
#include <string>

namespace morvo::sound {

// Plays one block of 8-bit samples, `blockLength` bytes (1 to 7053) of
// `buffer`, as one single-cycle DMA transfer on `dmaChannel`; the first
// block (`blockNumber` 1) also sets the card's rate and mixer. Returns when
// the DMA controller reports the terminal count; one that does not within
// the card wait limit ends the program with "DMA Transfer Did Not Finish!".
void playDmaBlock(const std::string& buffer, int16_t blockLength, int32_t sampleRate,
                  int32_t byteRate, int16_t channels, int16_t blockNumber);

inline constexpr const char* kDmaTimeoutMessage = "DMA Transfer Did Not Finish!";

}  // namespace morvo::sound
