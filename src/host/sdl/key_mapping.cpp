#include "host/sdl/key_mapping.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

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

// The characters of ISO 8859-1 that code page 437 also holds, with their
// place there; a layout can type these directly.
constexpr auto kLatin1InCodePage437 = std::to_array<std::pair<char32_t, uint8_t>>({
    {U'\u00A0', 255}, {U'\u00A1', 173}, {U'\u00A2', 155}, {U'\u00A3', 156}, {U'\u00A5', 157},
    {U'\u00AA', 166}, {U'\u00AB', 174}, {U'\u00AC', 170}, {U'\u00B0', 248}, {U'\u00B1', 241},
    {U'\u00B2', 253}, {U'\u00B5', 230}, {U'\u00B7', 250}, {U'\u00BA', 167}, {U'\u00BB', 175},
    {U'\u00BC', 172}, {U'\u00BD', 171}, {U'\u00BF', 168}, {U'\u00C4', 142}, {U'\u00C5', 143},
    {U'\u00C6', 146}, {U'\u00C7', 128}, {U'\u00C9', 144}, {U'\u00D1', 165}, {U'\u00D6', 153},
    {U'\u00DC', 154}, {U'\u00DF', 225}, {U'\u00E0', 133}, {U'\u00E1', 160}, {U'\u00E2', 131},
    {U'\u00E4', 132}, {U'\u00E5', 134}, {U'\u00E6', 145}, {U'\u00E7', 135}, {U'\u00E8', 138},
    {U'\u00E9', 130}, {U'\u00EA', 136}, {U'\u00EB', 137}, {U'\u00EC', 141}, {U'\u00ED', 161},
    {U'\u00EE', 140}, {U'\u00EF', 139}, {U'\u00F1', 164}, {U'\u00F2', 149}, {U'\u00F3', 162},
    {U'\u00F4', 147}, {U'\u00F6', 148}, {U'\u00F7', 246}, {U'\u00F9', 151}, {U'\u00FA', 163},
    {U'\u00FB', 150}, {U'\u00FC', 129}, {U'\u00FF', 152},
});

std::optional<uint8_t> codePage437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  for (const auto& [unicode, code] : kLatin1InCodePage437) {
    if (unicode == c) return code;
  }
  return std::nullopt;
}

// One code point from the front of `text`, which it consumes. A malformed
// sequence consumes its first byte and gives nothing.
std::optional<char32_t> nextCodePoint(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  struct Form {
    uint8_t mask = 0;
    uint8_t pattern = 0;
    std::size_t length = 0;
    char32_t smallest = 0;
  };
  constexpr std::array kForms{Form{0x80, 0x00, 1, 0x0}, Form{0xE0, 0xC0, 2, 0x80},
                              Form{0xF0, 0xE0, 3, 0x800}, Form{0xF8, 0xF0, 4, 0x10000}};
  for (const Form& form : kForms) {
    if ((lead & form.mask) != form.pattern) continue;
    if (text.size() < form.length) break;
    char32_t c = lead & static_cast<uint8_t>(~form.mask & 0x7F);
    for (std::size_t i = 1; i < form.length; ++i) {
      const auto next = static_cast<uint8_t>(text[i]);
      if ((next & 0xC0) != 0x80) {
        text.remove_prefix(1);
        return std::nullopt;
      }
      c = (c << 6) | (next & 0x3F);
    }
    text.remove_prefix(form.length);
    if (c < form.smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
  }
  text.remove_prefix(1);
  return std::nullopt;
}

}  // namespace

HostAction hostActionFor(SDL_Keycode key, uint16_t modifiers) {
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    return HostAction::toggleFullscreen;
  }
  if (key == SDLK_F5 && (modifiers & KMOD_CTRL)) return HostAction::screenshot;
  return HostAction::none;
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

std::vector<Keystroke> keystrokesForText(std::string_view utf8) {
  std::vector<Keystroke> keys;
  while (!utf8.empty()) {
    const auto c = nextCodePoint(utf8);
    if (!c) continue;
    if (const auto code = codePage437(*c)) keys.push_back(Keystroke{*code, 0});
  }
  return keys;
}

}  // namespace morvo::host
