#include "host/web/dom_key_mapping.hpp"

#include <array>

#include "host/live/text_keystrokes.hpp"
#include "machine/pc_keys.hpp"

namespace morvo::host {

namespace {

// The browser's names for the PC's named keys. The keypad's cursor keys
// arrive under these names too when Num Lock is off.
struct DomName {
  std::string_view dom;
  std::string_view pc;
};

constexpr std::array kDomNames{
    DomName{"Escape", "Esc"},
    DomName{"Backspace", "Backspace"},
    DomName{"Tab", "Tab"},
    DomName{"Enter", "Enter"},
    DomName{"F1", "F1"},
    DomName{"F2", "F2"},
    DomName{"F3", "F3"},
    DomName{"F4", "F4"},
    DomName{"F5", "F5"},
    DomName{"F6", "F6"},
    DomName{"F7", "F7"},
    DomName{"F8", "F8"},
    DomName{"F9", "F9"},
    DomName{"F10", "F10"},
    DomName{"F11", "F11"},
    DomName{"F12", "F12"},
    DomName{"Home", "Home"},
    DomName{"ArrowUp", "Up"},
    DomName{"PageUp", "PgUp"},
    DomName{"ArrowLeft", "Left"},
    DomName{"ArrowRight", "Right"},
    DomName{"End", "End"},
    DomName{"ArrowDown", "Down"},
    DomName{"PageDown", "PgDn"},
    DomName{"Insert", "Ins"},
    DomName{"Delete", "Del"},
};

}  // namespace

std::optional<machine::Keystroke> keystrokeForDomKey(std::string_view key, DomModifiers modifiers) {
  const bool alt_gr = modifiers.ctrl && modifiers.alt;
  if (modifiers.meta || (!alt_gr && (modifiers.ctrl || modifiers.alt))) return std::nullopt;
  for (const DomName& name : kDomNames) {
    if (name.dom != key) continue;
    if (alt_gr) return std::nullopt;
    // Shift+Tab is the one Tab without a character.
    if (key == "Tab" && modifiers.shift) return machine::Keystroke{0, 15};
    return machine::pcKeyNamed(name.pc);
  }
  // A key with a character has that character as its name; the names of
  // the other keys ("Shift", "Dead", "AudioVolumeUp") are words.
  const auto strokes = keystrokesForText(key);
  if (strokes.size() != 1) return std::nullopt;
  return strokes.front();
}

}  // namespace morvo::host
