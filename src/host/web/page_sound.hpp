#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/live/audio_feed.hpp"
#include "machine/emulated_time.hpp"

namespace morvo::host {

// The card's output through the page's Web Audio, at the card's own rate:
// batches are scheduled one right after the other, so the browser plays
// them without a seam. After the sound ran dry it starts again only once a
// prefill's worth has gathered, as the window host's device does.
class PageSound {
 public:
  // 8-bit unsigned PCM as the card played it, the last byte at emulated
  // time `emulated_ns`; `wall_ns` is the wall clock now.
  void play(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
            machine::Nanoseconds emulated_ns, machine::Nanoseconds wall_ns);
  // Hands what was played since the last call to the browser; called at
  // every display refresh.
  void flush(machine::Nanoseconds wall_ns);
  // Drops what is gathered or scheduled: the run went on elsewhere (a
  // seek), and the sound starts afresh from there.
  void forget();
  // True while bytes the card played wait to go to the browser: the next
  // flush must come in time.
  bool holding() const { return !held_.empty() || (feed_ && feed_->pendingBytes() > 0); }

 private:
  std::optional<AudioFeed> feed_;
  std::vector<uint8_t> held_;  // gathered while the sound waits for its prefill
  bool playing_ = false;
};

}  // namespace morvo::host
