#include "host/live/audio_feed.hpp"

#include <algorithm>

namespace morvo::host {

AudioFeed::AudioFeed(uint32_t rate_hz, int channels) : rate_hz_(rate_hz), channels_(channels) {}

std::size_t AudioFeed::bytesFor(machine::Nanoseconds duration_ns) const {
  if (duration_ns <= 0) return 0;
  const uint64_t frames = static_cast<uint64_t>(rate_hz_) * static_cast<uint64_t>(duration_ns) /
                          machine::kNanosecondsPerSecond;
  return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
}

void AudioFeed::add(const uint8_t* bytes, std::size_t count, machine::Nanoseconds emulated_ns,
                    machine::Nanoseconds wall_ns) {
  if (count == 0 || rate_hz_ == 0 || channels_ < 1) return;
  const auto frames =
      static_cast<machine::Nanoseconds>(count / static_cast<std::size_t>(channels_));
  const machine::Nanoseconds started_ns =
      emulated_ns - frames * machine::kNanosecondsPerSecond / rate_hz_;
  const machine::Nanoseconds idle_ns = started_ns - sounded_until_ns_;
  if (sounding_ && idle_ns > kJoin_ns && idle_ns < kSoundEnded_ns) {
    pending_.insert(pending_.end(), bytesFor(idle_ns), kSilence);
  }
  sounding_ = true;
  sounded_until_ns_ = emulated_ns;
  largest_batch_ = std::max(largest_batch_, count);
  last_batch_wall_ns_ = wall_ns;
  pending_.insert(pending_.end(), bytes, bytes + count);
}

std::vector<uint8_t> AudioFeed::take() {
  std::vector<uint8_t> taken;
  taken.swap(pending_);
  return taken;
}

bool AudioFeed::readyToStart(std::size_t queued_bytes, machine::Nanoseconds wall_ns) const {
  if (queued_bytes == 0) return false;
  return queued_bytes >= bytesFor(kPrefill_ns) + largest_batch_ ||
         wall_ns - last_batch_wall_ns_ >= kTailWait_ns;
}

}  // namespace morvo::host
