#pragma once

namespace morvo::sound {

// Seconds on the time-of-day clock since the reading `start`, from one new
// reading. A clock that has passed midnight since goes on counting from the
// end of the day, so a wait across midnight lasts as long as any other.
double secondsSince(float start);

// The longest the sound step waits for the card or the DMA controller to
// answer: well above the longest block, 7053 bytes at the slowest rate of
// 256 us a byte (about 1.8 s).
inline constexpr double kCardWaitLimit_s = 5.0;

}  // namespace morvo::sound
