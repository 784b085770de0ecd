#include "host/web/page_sound.hpp"

#include "host/web/page_bridge.hpp"

namespace morvo::host {

void PageSound::play(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
                     machine::Nanoseconds emulated_ns, machine::Nanoseconds wall_ns) {
  if (count == 0 || rate_hz == 0 || channels < 1 || channels > 2) return;
  if (feed_ && (rate_hz != feed_->rateHz() || channels != feed_->channels())) {
    flush(wall_ns);
    page::playSound(held_.data(), held_.size(), feed_->rateHz(), feed_->channels());
    held_.clear();
    feed_.reset();
  }
  if (!feed_) {
    feed_.emplace(rate_hz, channels);
    playing_ = false;
  }
  feed_->add(bytes, count, emulated_ns, wall_ns);
  // The card may hand over its bytes one at a time: they go to the browser
  // in batches, at every refresh or sooner once a prefill's worth has
  // gathered.
  if (feed_->pendingBytes() >= feed_->bytesFor(AudioFeed::kPrefill_ns)) flush(wall_ns);
}

void PageSound::flush(machine::Nanoseconds wall_ns) {
  if (!feed_) return;
  if (playing_ && page::soundAheadSeconds() <= 0) playing_ = false;
  const std::vector<uint8_t> taken = feed_->take();
  held_.insert(held_.end(), taken.begin(), taken.end());
  if (!playing_ && !feed_->readyToStart(held_.size(), wall_ns)) return;
  playing_ = true;
  if (held_.empty()) return;
  page::playSound(held_.data(), held_.size(), feed_->rateHz(), feed_->channels());
  held_.clear();
}

void PageSound::forget() {
  feed_.reset();
  held_.clear();
  playing_ = false;
  page::forgetSound();
}

}  // namespace morvo::host
