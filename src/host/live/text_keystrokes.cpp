#include "host/live/text_keystrokes.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace morvo::host {

namespace {

using machine::Keystroke;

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
