#pragma once

// The host's messages go to a terminal or the page's stage, one line each.

#include <string>

namespace morvo::fuzz {

// Some text and no control character, whatever argument it quotes.
inline bool oneLine(const std::string& message) {
  for (const char c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return !message.empty();
}

}  // namespace morvo::fuzz
