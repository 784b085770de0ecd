#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::host {

// What the live sound output queues, and when it lets the device play: the
// card's bytes as they come, with the card's idle time between two
// transfers heard as silence, so that the queue keeps its depth from block
// to block.
class AudioFeed {
 public:
  static constexpr uint8_t kSilence = 0x80;
  // Playback starts once this much more than the card's largest batch is
  // queued, so that the device does not run dry between two batches.
  static constexpr machine::Nanoseconds kPrefill_ns = 50'000'000;
  // A tail shorter than that starts when nothing more has come for this
  // long.
  static constexpr machine::Nanoseconds kTailWait_ns = 200'000'000;
  // An idle card between a sample or two and this long is a pause within
  // the sound; a longer one ends it.
  static constexpr machine::Nanoseconds kJoin_ns = 2'000'000;
  static constexpr machine::Nanoseconds kSoundEnded_ns = 250'000'000;

  AudioFeed(uint32_t rate_hz, int channels);

  uint32_t rateHz() const { return rate_hz_; }
  int channels() const { return channels_; }

  // A batch of 8-bit unsigned PCM the card played, its last byte at emulated
  // time `emulated_ns`; `wall_ns` is the wall clock now.
  void add(const uint8_t* bytes, std::size_t count, machine::Nanoseconds emulated_ns,
           machine::Nanoseconds wall_ns);
  // What gathered since the last call.
  std::vector<uint8_t> take();
  std::size_t pendingBytes() const { return pending_.size(); }
  std::size_t bytesFor(machine::Nanoseconds duration_ns) const;
  // Whether a device that is not playing yet and holds `queued_bytes` should
  // start now.
  bool readyToStart(std::size_t queued_bytes, machine::Nanoseconds wall_ns) const;

 private:
  uint32_t rate_hz_ = 0;
  int channels_ = 0;
  std::vector<uint8_t> pending_;
  std::size_t largest_batch_ = 0;
  bool sounding_ = false;
  machine::Nanoseconds sounded_until_ns_ = 0;
  machine::Nanoseconds last_batch_wall_ns_ = 0;
};

}  // namespace morvo::host
