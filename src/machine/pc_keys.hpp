#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "machine/keyboard.hpp"

namespace morvo::machine {

// The keys of the PC keyboard that have a name rather than a printed
// character, with what the keyboard BIOS stores when each is pressed alone:
// the character code and the scan code, or 0 and the scan code for a key
// without a character. Key scripts and every host's key mapping read this
// one table.
struct PcKey {
  std::string_view name;
  Keystroke stroke;
};

std::span<const PcKey> pcKeys();

// The named key, e.g. "Esc", "Enter", "F1", "PgUp"; nothing for an unknown
// name.
std::optional<Keystroke> pcKeyNamed(std::string_view name);

}  // namespace morvo::machine
