#include "machine/idle_polls.hpp"

#include <algorithm>

namespace morvo::machine {

void IdlePolls::record(const Look& look) {
  if (count_ == looks_.size()) {
    std::move(looks_.begin() + 1, looks_.end(), looks_.begin());
    --count_;
  }
  looks_[count_++] = look;
  ++since_event_;
}

std::span<const Look> IdlePolls::repeating() const {
  if (count_ < kLooks || since_event_ < kLongestRound) return {};
  for (std::size_t round = 1; round <= kLongestRound; ++round) {
    bool repeats = true;
    for (std::size_t i = round; i < kLooks && repeats; ++i) {
      repeats = looks_[i].sameAs(looks_[i - round]);
    }
    if (repeats) return looks_;
  }
  return {};
}

}  // namespace morvo::machine
