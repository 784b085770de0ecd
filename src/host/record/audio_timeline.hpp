#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::host::record {

// The card's bytes laid on emulated time: one unbroken stream of 8-bit
// unsigned PCM from time 0, at the rate and channels of the first batch,
// with silence wherever the card was idle.
class AudioTimeline {
 public:
  static constexpr uint8_t kSilence = 0x80;
  // The card reports a batch once it has played it, a little late at times;
  // a gap this short before a batch is that lateness, not an idle card, and
  // the batch follows on the one before.
  static constexpr machine::Nanoseconds kJoin_ns = 2'000'000;

  AudioTimeline(uint32_t rate_hz, int channels);

  // A batch of `count` bytes the card played at `rate_hz` with `channels`,
  // its last frame at `end_ns`. A batch in another format is brought to the
  // stream's by taking the nearest frame.
  void add(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
           machine::Nanoseconds end_ns);
  // Silence up to `until_ns` where nothing was laid yet.
  void fillUntil(machine::Nanoseconds until_ns);
  // The bytes laid since the last call.
  std::vector<uint8_t> take();
  // Frames laid so far.
  int64_t frames() const { return frames_; }

 private:
  int64_t frameAt(machine::Nanoseconds t_ns) const;

  uint32_t rate_hz_ = 0;
  int channels_ = 1;
  int64_t frames_ = 0;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> converted_;
};

}  // namespace morvo::host::record
