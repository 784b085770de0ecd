#include "machine/idle_polls.hpp"

namespace morvo::machine {

void IdlePolls::record(const Look& look) {
  for (std::size_t n = 1; n <= kLongestRound; ++n) {
    const bool same = count_ >= n && look.sameAs(last_[next_ + kLongestRound - n]);
    matching_[n] = same ? matching_[n] + 1 : 0;
  }
  last_[next_] = look;
  last_[next_ + kLongestRound] = look;
  next_ = (next_ + 1) % kLongestRound;
  ++count_;
  ++since_event_;
}

std::span<const Look> IdlePolls::repeating() const {
  if (since_event_ < kLongestRound) return {};
  for (std::size_t n = 1; n <= kLongestRound; ++n) {
    if (matching_[n] >= kLooks - n) {
      return std::span<const Look>(last_).subspan(next_ + kLongestRound - n, n);
    }
  }
  return {};
}

}  // namespace morvo::machine
