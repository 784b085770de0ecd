#include "sound/sound_state.hpp"

namespace morvo::sound {

SoundState soundState;

void resetSoundState() {
  soundState = SoundState{};
}

}  // namespace morvo::sound
