#include "app/presentation.hpp"

#include <cstdio>

#include "app/intro_sequence.hpp"
#include "app/melt.hpp"
#include "app/random_source.hpp"
#include "gif/gif_state.hpp"
#include "sound/wav_player.hpp"

namespace morvo::app {

void resetProgramState() {
  randomState() = kRandomStartState;
  blockBuffer().fill(0);
  gif::resetGifState();
  sound::resetSoundState();
}

platform::EndReason runPresentation(machine::Machine& machine) {
  resetProgramState();
  const machine::TimeOfDay t = machine.timeOfDay();
  char tod[16];
  std::snprintf(tod, sizeof tod, "%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds,
                t.hundredths);
  machine.trace().start(machine.now(), tod);
  return platform::runProgram(machine, [] { IntroSequence(); });
}

}  // namespace morvo::app
