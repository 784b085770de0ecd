#include "app/presentation.hpp"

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
  platform::traceStart(machine);
  return platform::runProgram(machine, [] { IntroSequence(); });
}

}  // namespace morvo::app
