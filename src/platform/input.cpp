#include "platform/input.hpp"

#include <algorithm>
#include <optional>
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

// The poll's time, which may end in a display refresh: `waiting` while the
// program does nothing but wait for a key. No object to destroy is alive
// across it: a call that an object's cleanup must follow if it throws is,
// in a build that catches exceptions outside the module's own code, a
// call out of the module and back, at each of a wait's many polls.
void chargePoll(machine::Machine& m, bool empty, bool waiting) {
  if (empty && waiting) {
    m.chargeKeyWait(m.costs().key_poll_ns);
  } else {
    m.charge(m.costs().key_poll_ns);
  }
}

// A whole key, or one character of it when `one_character`; `waiting`
// while the program does nothing but wait for it.
Key fromBuffer(machine::Machine& m, bool one_character, bool waiting) {
  if (one_character) {
    const std::optional<uint8_t> character = m.keyboard().takeCharacter();
    chargePoll(m, !character, waiting);
    if (!character) return Key();
    return taken(m, Key(1, static_cast<char>(*character)));
  }
  if (m.keyboard().empty()) {
    chargePoll(m, true, waiting);
    return Key();
  }
  const std::vector<uint8_t> characters = m.keyboard().takeKey();
  chargePoll(m, false, waiting);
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
    // The key goes out of scope before the calls below, as in fromBuffer.
    if (Key key = fromBuffer(m, true, true); !key.empty()) return key;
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
