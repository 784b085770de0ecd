#include "machine/keyboard.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace morvo::machine {

bool KeyboardBuffer::type(Keystroke key) {
  if (size() >= kCapacity) return false;
  slots_[tail_] = key;
  tail_ = (tail_ + 1) % kSlots;
  return true;
}

Keystroke KeyboardBuffer::pop() {
  const Keystroke key = slots_[head_];
  head_ = (head_ + 1) % kSlots;
  return key;
}

std::vector<uint8_t> KeyboardBuffer::takeKey() {
  if (left_scan_code_) return {*std::exchange(left_scan_code_, std::nullopt)};
  if (head_ == tail_) return {};
  const Keystroke key = pop();
  if (key.character != 0) return {key.character};
  return {0, key.scan_code};
}

std::optional<uint8_t> KeyboardBuffer::takeCharacter() {
  if (left_scan_code_) return std::exchange(left_scan_code_, std::nullopt);
  if (head_ == tail_) return std::nullopt;
  const Keystroke key = pop();
  if (key.character == 0) left_scan_code_ = key.scan_code;
  return key.character;
}

// The head moves to the tail; the words keep their keys.
void KeyboardBuffer::flush() {
  head_ = tail_;
  left_scan_code_.reset();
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
