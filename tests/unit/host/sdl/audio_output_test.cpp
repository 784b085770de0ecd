#include "host/sdl/audio_output.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/standard_error.hpp"

namespace morvo::host {
namespace {

TEST(AudioOutput, WithoutASoundDeviceOnlyItsOwnLineIsWritten) {
  // A card and a PCM that no machine has, through the sound library SDL
  // plays on.
  for (const char* device : {"hw:CARD=morvo_no_such_card", "morvo_no_such_pcm"}) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", device, 1);
    const test::TempDir dir;
    const std::string written = test::standardErrorOf(dir, [] {
      AudioOutput output;
      const std::vector<uint8_t> bytes(4410, 0x80);
      output.play(bytes.data(), bytes.size(), 22050, 1, 0, 0);
      output.flush(0);
      output.play(bytes.data(), bytes.size(), 22050, 1, 200'000'000, 200'000'000);
    });
    SDL_Quit();
    EXPECT_EQ(written.rfind("morvo: no sound device (", 0), 0u) << device << ":\n" << written;
    EXPECT_EQ(written.find('\n'), written.size() - 1) << device << ":\n" << written;
    EXPECT_NE(written.find("; the run goes on silently\n"), std::string::npos) << written;
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("AUDIODEV");
}

}  // namespace
}  // namespace morvo::host
