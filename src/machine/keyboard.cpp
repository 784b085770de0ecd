#include "machine/keyboard.hpp"

#include <algorithm>
#include <limits>

namespace morvo::machine {

bool KeyboardBuffer::type(Keystroke key) {
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<Keystroke> KeyboardBuffer::take() {
  if (keys_.empty()) return std::nullopt;
  Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

KeySchedule::KeySchedule(std::vector<Entry> entries) : entries_(std::move(entries)) {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.at < b.at; });
}

void KeySchedule::deliverUntil(Nanoseconds now, KeyboardBuffer& buffer) {
  while (next_ < entries_.size() && entries_[next_].at <= now) {
    buffer.type(entries_[next_].key);
    ++next_;
  }
}

Nanoseconds KeySchedule::nextAt() const {
  return pending() ? entries_[next_].at : std::numeric_limits<Nanoseconds>::max();
}

}  // namespace morvo::machine
