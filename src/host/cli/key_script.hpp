#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.hpp"

namespace morvo::host {

// The keystroke for a key name of the --keys script: one printable
// character, or Esc, Enter, Space, Tab, Backspace, F1-F12, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del.
std::optional<machine::Keystroke> keystrokeNamed(const std::string& name);

// Parses "T:KEY,T:KEY,...". On a malformed pair, returns nothing and sets
// `error` to a message that names it.
std::optional<std::vector<machine::KeySchedule::Entry>> parseKeyScript(const std::string& script,
                                                                       std::string& error);

}  // namespace morvo::host
