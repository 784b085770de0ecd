#include "app/intro_sequence.hpp"

#include "app/melt.hpp"
#include "app/typewriter.hpp"
#include "gif/gif_stream.hpp"
#include "platform/display.hpp"
#include "platform/timed_waits.hpp"
#include "sound/wav_player.hpp"

namespace morvo::app {

using namespace platform;

const std::array<OpeningLine, 5>& openingLines() {
  static const std::array<OpeningLine, 5> lines = {{
      {{" little known to the average man", 4, 5, 0.01f, 8, 15, 7}, 0.8f},
      {{" morvo is alive", 12, 7, 0.01f, 8, 7, 15}, 0.8f},
      {{" in las vegas", 13, 9, 0.01f, 8, 15, 7}, 0.8f},
      {{" as batman", 14, 11, 0.01f, 7, 2, 10}, 1.0f},
      {{" and he's damn funky!@#$", 7, 17, 0.01f, 7, 1, 9}, 0.0f},
  }};
  return lines;
}

void IntroSequence() {
  setMode(kMode13h);
  for (const OpeningLine& opening : openingLines()) {
    typeText(opening.line);
    if (opening.pause_s > 0) waitSeconds(opening.pause_s);
  }
  sound::playWav(kSoundFile);
  gif::showGifPicture();
  waitSeconds(kPictureHold_s);
  meltPicture();
}

}  // namespace morvo::app
