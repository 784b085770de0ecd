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
    const test::ScratchDirectory dir;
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

TEST(AudioOutput, ADeviceThatPlayedEverythingClosesAfterASecondAndOpensForTheNextSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    AudioOutput output;
    const std::vector<uint8_t> bytes(2205, 0x90);
    output.play(bytes.data(), bytes.size(), 22050, 1, 100'000'000, 0);
    machine::Nanoseconds wall_ns = 0;
    output.flush(wall_ns);
    ASSERT_TRUE(output.deviceOpen());
    // The tail starts once nothing more came for a while; the device then
    // plays it out on its own thread, and a second after that it closes.
    for (int look = 0; look < 500 && output.deviceOpen(); ++look) {
      wall_ns += 300'000'000;
      output.flush(wall_ns);
      if (look > 0) SDL_Delay(10);
    }
    EXPECT_FALSE(output.deviceOpen());
    EXPECT_TRUE(output.idle());
    output.play(bytes.data(), bytes.size(), 22050, 1, wall_ns + 100'000'000, wall_ns);
    EXPECT_TRUE(output.deviceOpen());
    EXPECT_FALSE(output.idle());
  }
  SDL_Quit();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace morvo::host
