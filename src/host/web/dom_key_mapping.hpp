#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.hpp"

namespace morvo::host {

// The modifier keys held with a browser key press.
struct DomModifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
};

// A browser key press (its `key` value) as the keyboard BIOS stores it, as
// the window host types it: a character as its code page 437 code, a key
// without one as 0 and its scan code. Nothing for a key the emulated
// keyboard does not get: modifiers alone, keys the PC lacks, and shortcuts
// with Ctrl, Alt or Meta, which stay the browser's. Ctrl with Alt is AltGr
// where it gives a character.
std::optional<machine::Keystroke> keystrokeForDomKey(std::string_view key, DomModifiers modifiers);

}  // namespace morvo::host
