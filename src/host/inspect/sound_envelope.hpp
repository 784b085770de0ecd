#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::host {

// The bytes the card played, made small enough to draw over a whole run:
// the lowest and highest byte of every kBucket sample frames, in stretches
// of one rate played without a gap.
class SoundEnvelope {
 public:
  static constexpr std::size_t kBucket = 64;

  struct Stretch {
    machine::Nanoseconds start = 0;  // its first frame
    uint32_t rate_hz = 0;
    std::size_t first_pair = 0;  // its first (lowest, highest) pair in pairs()
    uint64_t frames = 0;
  };

  // `count` bytes of `channels` interleaved, the last frame played at
  // `last_at`.
  void add(machine::Nanoseconds last_at, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
           int channels);
  void clear();

  const std::vector<Stretch>& stretches() const { return stretches_; }
  // Lowest and highest byte, one after the other; the last pair may still
  // be filling.
  const std::vector<uint8_t>& pairs() const { return pairs_; }

 private:
  std::vector<Stretch> stretches_;
  std::vector<uint8_t> pairs_;
  std::size_t in_bucket_ = 0;
};

}  // namespace morvo::host
