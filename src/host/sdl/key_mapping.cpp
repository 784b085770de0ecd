#include "host/sdl/key_mapping.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/pc_keys.hpp"

namespace morvo::host {

namespace {

using machine::Keystroke;

struct NamedKey {
  SDL_Keycode key = SDLK_UNKNOWN;
  std::string_view name;
};

constexpr std::array kNamedKeys{
    NamedKey{SDLK_ESCAPE, "Esc"},     NamedKey{SDLK_BACKSPACE, "Backspace"},
    NamedKey{SDLK_TAB, "Tab"},        NamedKey{SDLK_RETURN, "Enter"},
    NamedKey{SDLK_KP_ENTER, "Enter"}, NamedKey{SDLK_F1, "F1"},
    NamedKey{SDLK_F2, "F2"},          NamedKey{SDLK_F3, "F3"},
    NamedKey{SDLK_F4, "F4"},          NamedKey{SDLK_F5, "F5"},
    NamedKey{SDLK_F6, "F6"},          NamedKey{SDLK_F7, "F7"},
    NamedKey{SDLK_F8, "F8"},          NamedKey{SDLK_F9, "F9"},
    NamedKey{SDLK_F10, "F10"},        NamedKey{SDLK_F11, "F11"},
    NamedKey{SDLK_F12, "F12"},        NamedKey{SDLK_UP, "Up"},
    NamedKey{SDLK_DOWN, "Down"},      NamedKey{SDLK_LEFT, "Left"},
    NamedKey{SDLK_RIGHT, "Right"},    NamedKey{SDLK_HOME, "Home"},
    NamedKey{SDLK_END, "End"},        NamedKey{SDLK_PAGEUP, "PgUp"},
    NamedKey{SDLK_PAGEDOWN, "PgDn"},  NamedKey{SDLK_INSERT, "Ins"},
    NamedKey{SDLK_DELETE, "Del"},
};

// With Num Lock off the keypad is a second set of cursor keys; with it on
// the digits arrive as text.
constexpr std::array kKeypadCursorKeys{
    NamedKey{SDLK_KP_8, "Up"},       NamedKey{SDLK_KP_2, "Down"}, NamedKey{SDLK_KP_4, "Left"},
    NamedKey{SDLK_KP_6, "Right"},    NamedKey{SDLK_KP_7, "Home"}, NamedKey{SDLK_KP_1, "End"},
    NamedKey{SDLK_KP_9, "PgUp"},     NamedKey{SDLK_KP_3, "PgDn"}, NamedKey{SDLK_KP_0, "Ins"},
    NamedKey{SDLK_KP_PERIOD, "Del"},
};

template <std::size_t N>
std::optional<Keystroke> keystrokeIn(const std::array<NamedKey, N>& table, SDL_Keycode key) {
  for (const NamedKey& entry : table) {
    if (entry.key == key) return machine::pcKeyNamed(entry.name);
  }
  return std::nullopt;
}

}  // namespace

HostAction hostActionFor(SDL_Keycode key, uint16_t modifiers) {
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    return HostAction::toggleFullscreen;
  }
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (ctrl && key == SDLK_F5) return HostAction::screenshot;
  if (ctrl && key == SDLK_F8) return HostAction::mute;
  if (ctrl && key == SDLK_F9) return HostAction::quit;
  if (!alt) return HostAction::none;
  switch (key) {
    case SDLK_PAUSE:
      return HostAction::pause;
    case SDLK_RIGHT:
      return HostAction::stepOrForward;
    case SDLK_LEFT:
      return HostAction::back;
    case SDLK_HOME:
      return HostAction::restart;
    default:
      return HostAction::none;
  }
}

std::optional<Keystroke> keystrokeForKey(SDL_Keycode key, uint16_t modifiers) {
  // Shift+Tab is the one Tab without a character.
  if (key == SDLK_TAB && (modifiers & KMOD_SHIFT)) {
    return Keystroke{0, machine::pcKeyNamed("Tab")->scan_code};
  }
  if (const auto stroke = keystrokeIn(kNamedKeys, key)) return stroke;
  if (!(modifiers & KMOD_NUM)) {
    if (const auto stroke = keystrokeIn(kKeypadCursorKeys, key)) return stroke;
  }
  // Text input leaves out control characters; Ctrl+letter is one.
  if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z) {
    return Keystroke{static_cast<uint8_t>(key - SDLK_a + 1), 0};
  }
  return std::nullopt;
}

}  // namespace morvo::host
