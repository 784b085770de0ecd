// Any text as the BLASTER variable: reading the settings reaches a defined
// end (a result code or the run-time error report) without a sanitizer
// report, and a port it returns always comes with a channel from 0 to 7.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz/fuzz_machine.hpp"
#include "platform/program.hpp"
#include "platform/strings.hpp"
#include "sound/blaster_settings.hpp"
#include "sound/sound_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvo::fuzz::FuzzMachine pc;
  // An environment entry ends at its NUL byte and fits the environment's
  // 32 KB.
  std::string value(reinterpret_cast<const char*>(data), size);
  value = value.substr(0, value.find('\0'));
  value.resize(std::min(value.size(), morvo::platform::kMaxStringLength - 8));

  morvo::machine::MachineConfig config = morvo::fuzz::FuzzMachine::standard();
  config.environment = {"BLASTER=" + value};
  morvo::machine::Machine& machine = pc.powerOn(std::move(config));
  int16_t result = 0;
  const morvo::platform::EndReason end = morvo::platform::runProgram(machine, [&result] {
    morvo::sound::resetSoundState();
    result = morvo::sound::readBlasterSettings();
  });
  const int16_t channel = morvo::sound::soundState.blaster.dmaChannel;
  if (end == morvo::platform::EndReason::normal && result > 0 && (channel < 0 || channel > 7)) {
    abort();
  }
  if (result == -2 && channel >= 0 && channel <= 7) abort();
  return 0;
}
