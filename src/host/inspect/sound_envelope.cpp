#include "host/inspect/sound_envelope.hpp"

#include <algorithm>
#include <cstdlib>

namespace morvo::host {

namespace {

machine::Nanoseconds framesToNs(uint64_t frames, uint32_t rate_hz) {
  return static_cast<machine::Nanoseconds>(frames * machine::kNanosecondsPerSecond / rate_hz);
}

}  // namespace

void SoundEnvelope::add(machine::Nanoseconds last_at, const uint8_t* bytes, std::size_t count,
                        uint32_t rate_hz, int channels) {
  const std::size_t width = static_cast<std::size_t>(std::max(channels, 1));
  const uint64_t frames = count / width;
  if (frames == 0 || rate_hz == 0) return;
  const machine::Nanoseconds first_at = last_at - framesToNs(frames - 1, rate_hz);
  // A stretch goes on while the bytes come at its rate where it left off,
  // give or take a frame.
  const bool goes_on =
      !stretches_.empty() && stretches_.back().rate_hz == rate_hz &&
      std::abs(stretches_.back().start + framesToNs(stretches_.back().frames, rate_hz) -
               first_at) <= framesToNs(1, rate_hz);
  if (!goes_on) {
    stretches_.push_back({first_at, rate_hz, pairs_.size() / 2, 0});
    in_bucket_ = 0;
  }
  stretches_.back().frames += frames;
  for (uint64_t frame = 0; frame < frames; ++frame) {
    const uint8_t* at = bytes + frame * width;
    const auto [low, high] = std::minmax_element(at, at + width);
    if (in_bucket_ == 0) {
      pairs_.push_back(*low);
      pairs_.push_back(*high);
    } else {
      pairs_[pairs_.size() - 2] = std::min(pairs_[pairs_.size() - 2], *low);
      pairs_.back() = std::max(pairs_.back(), *high);
    }
    in_bucket_ = (in_bucket_ + 1) % kBucket;
  }
}

void SoundEnvelope::clear() {
  stretches_.clear();
  pairs_.clear();
  in_bucket_ = 0;
}

}  // namespace morvo::host
