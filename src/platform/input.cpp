#include "platform/input.hpp"

#include <algorithm>
#include <vector>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

namespace {

Key taken(machine::Machine& m, Key key) {
  m.trace(machine::TraceEvent::Key{.codes = std::vector<uint8_t>(key.begin(), key.end())});
  return key;
}

// A redirected standard input gives one byte per key; at its end the
// program ends.
Key fromStandardInput(machine::Machine& m) {
  const int byte = m.standardInput().readByte();
  m.charge(m.costs().key_poll_ns);
  if (byte < 0) endProgram(EndReason::eof);
  return taken(m, Key(1, static_cast<char>(byte)));
}

// A whole key, or one character of it when `one_character`; `waiting`
// while the program does nothing but wait for it.
Key fromBuffer(machine::Machine& m, bool one_character, bool waiting) {
  std::vector<uint8_t> characters;
  if (!one_character) {
    characters = m.keyboard().takeKey();
  } else if (const auto character = m.keyboard().takeCharacter()) {
    characters.push_back(*character);
  }
  if (characters.empty() && waiting) {
    m.chargeKeyWait(m.costs().key_poll_ns);
    return Key();
  }
  m.charge(m.costs().key_poll_ns);
  if (characters.empty()) return Key();
  return taken(m, Key(characters.begin(), characters.end()));
}

}  // namespace

Key pollKey() {
  machine::Machine& m = pc();
  if (m.standardInput().redirected()) return fromStandardInput(m);
  return fromBuffer(m, false, false);
}

Key waitKey() {
  machine::Machine& m = pc();
  if (m.standardInput().redirected()) return fromStandardInput(m);
  for (;;) {
    Key key = fromBuffer(m, true, true);
    if (!key.empty()) return key;
    // Nothing will ever be typed: the run ends as at the end of input.
    if (!m.keyMayArrive()) endProgram(EndReason::eof);
    // With nobody at the keyboard only the next scripted key can end the
    // wait: the polls until then would change nothing but the clock.
    if (m.keyboard().empty() && !m.personAtKeyboard()) {
      m.charge(std::max<machine::Nanoseconds>(0, m.keySchedule().nextAt() - m.now()));
    }
  }
}

}  // namespace morvo::platform
