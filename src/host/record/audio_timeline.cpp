#include "host/record/audio_timeline.hpp"

#include <algorithm>

namespace morvo::host::record {

AudioTimeline::AudioTimeline(uint32_t rate_hz, int channels)
    : rate_hz_(std::max<uint32_t>(rate_hz, 1)), channels_(std::clamp(channels, 1, 2)) {}

int64_t AudioTimeline::frameAt(machine::Nanoseconds t_ns) const {
  return t_ns * static_cast<int64_t>(rate_hz_) / machine::kNanosecondsPerSecond;
}

void AudioTimeline::add(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
                        machine::Nanoseconds end_ns) {
  if (count == 0 || rate_hz == 0 || channels < 1 || channels > 2) return;
  if (rate_hz != rate_hz_ || channels != channels_) {
    const auto in_frames = static_cast<int64_t>(count) / channels;
    const int64_t out_frames = in_frames * rate_hz_ / rate_hz;
    converted_.clear();
    for (int64_t f = 0; f < out_frames; ++f) {
      const uint8_t* from = bytes + f * rate_hz / rate_hz_ * channels;
      if (channels_ == channels) {
        converted_.insert(converted_.end(), from, from + channels);
      } else if (channels_ == 2) {
        converted_.insert(converted_.end(), {from[0], from[0]});
      } else {
        converted_.push_back(static_cast<uint8_t>((from[0] + from[1] + 1) / 2));
      }
    }
    bytes = converted_.data();
    count = converted_.size();
  }
  const auto frames = static_cast<int64_t>(count) / channels_;
  if (frames == 0) return;
  const int64_t first = frameAt(end_ns) - (frames - 1);
  if (first - frames_ > frameAt(kJoin_ns)) {
    pending_.insert(pending_.end(), static_cast<std::size_t>((first - frames_) * channels_),
                    kSilence);
    frames_ = first;
  }
  pending_.insert(pending_.end(), bytes, bytes + frames * channels_);
  frames_ += frames;
}

void AudioTimeline::fillUntil(machine::Nanoseconds until_ns) {
  const int64_t target = frameAt(until_ns);
  if (target <= frames_) return;
  pending_.insert(pending_.end(), static_cast<std::size_t>((target - frames_) * channels_),
                  kSilence);
  frames_ = target;
}

std::vector<uint8_t> AudioTimeline::take() {
  std::vector<uint8_t> taken;
  taken.swap(pending_);
  return taken;
}

}  // namespace morvo::host::record
