#include "machine/idle_polls.hpp"

namespace morvo::machine {

void IdlePolls::record(const Look& look) {
  for (std::size_t n = 1; n <= kLongestRound; ++n) {
    const bool same = count_ >= n && look.sameAs(last_[kLongestRound - n]);
    matching_[n] = same ? matching_[n] + 1 : 0;
  }
  for (std::size_t i = 0; i + 1 < kLongestRound; ++i) last_[i] = last_[i + 1];
  last_[kLongestRound - 1] = look;
  ++count_;
  ++since_event_;
}

std::span<const Look> IdlePolls::repeating() const {
  if (since_event_ < kLongestRound) return {};
  for (std::size_t n = 1; n <= kLongestRound; ++n) {
    if (matching_[n] >= kLooks - n) return std::span<const Look>(last_).last(n);
  }
  return {};
}

}  // namespace morvo::machine
