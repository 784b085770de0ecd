#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// The BIOS keyboard buffer: a ring of 16 words, each a key, read at the
// head and typed at the tail. The ring is full when the tail stands right
// behind the head, so it holds 15 keys; keys typed into a full buffer are
// dropped. A key read stays in its word until one typed later overwrites it.
// Read as characters, a key without a character code is two: 0, then its
// scan code. Once its 0 has been read the key has left the ring, and its
// scan code waits alone for the next read, as DOS keeps it.
class KeyboardBuffer {
 public:
  static constexpr std::size_t kSlots = 16;
  static constexpr std::size_t kCapacity = kSlots - 1;

  // False when the key was dropped.
  bool type(Keystroke key);
  // The characters of the oldest key: its character, or 0 and its scan
  // code, or the scan code alone when its 0 was read; none when empty.
  std::vector<uint8_t> takeKey();
  // The oldest character alone.
  std::optional<uint8_t> takeCharacter();
  void flush();
  bool empty() const { return head_ == tail_ && !left_scan_code_; }
  // The keys in the ring.
  std::size_t size() const { return (tail_ + kSlots - head_) % kSlots; }

  // The ring as the BIOS keeps it, for a view of the machine.
  struct State {
    std::array<Keystroke, kSlots> slots{};
    std::size_t head = 0;  // the slot of the oldest key
    std::size_t tail = 0;  // the slot the next key typed goes to
    std::size_t keys = 0;
    // The scan code left over from a key whose 0 was read.
    std::optional<uint8_t> held_scan_code;
  };
  State state() const {
    return {.slots = slots_,
            .head = head_,
            .tail = tail_,
            .keys = size(),
            .held_scan_code = left_scan_code_};
  }

 private:
  // The oldest key, which leaves the ring; the ring must not be empty.
  Keystroke pop();

  std::array<Keystroke, kSlots> slots_{};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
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
