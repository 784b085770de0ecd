#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// One keystroke as the keyboard BIOS stores it: the character code, or 0 and
// the scan code for a key without a character.
struct Keystroke {
  uint8_t character = 0;
  uint8_t scan_code = 0;

  bool operator==(const Keystroke&) const = default;
};

// The BIOS keyboard buffer: oldest key first. Like the BIOS's 16-word ring
// it holds 15 keys; keys typed into a full buffer are dropped. Read as
// characters, a key without a character code is two: 0, then its scan code.
// Once its 0 has been read the key has left the ring, and its scan code
// waits alone for the next read, as DOS keeps it.
class KeyboardBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False when the key was dropped.
  bool type(Keystroke key);
  // The characters of the oldest key: its character, or 0 and its scan
  // code, or the scan code alone when its 0 was read; none when empty.
  std::vector<uint8_t> takeKey();
  // The oldest character alone.
  std::optional<uint8_t> takeCharacter();
  void flush();
  bool empty() const { return keys_.empty() && !left_scan_code_; }
  // The keys in the ring.
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<Keystroke> keys_;
  std::optional<uint8_t> left_scan_code_;
};

// Keys to be typed at given emulated times, as a person at the keyboard
// would type them.
class KeySchedule {
 public:
  struct Entry {
    Nanoseconds at = 0;
    Keystroke key;
  };

  explicit KeySchedule(std::vector<Entry> entries = {});

  // Types every key that is due by `now` into `buffer`.
  void deliverUntil(Nanoseconds now, KeyboardBuffer& buffer);
  bool pending() const { return next_ < entries_.size(); }
  Nanoseconds nextAt() const;

 private:
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

}  // namespace morvo::machine
