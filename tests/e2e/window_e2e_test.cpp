// End-to-end runs of the binary in a window on an X server of the test's
// own: what a person at a desktop without a sound device sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"
#include "support/x_server.hpp"

namespace morvo::test {
namespace {

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Window, WithoutASoundDeviceTheCardStillPlaysIntoTheCapture) {
  const XServer server(1024, 600);
  if (!server.running()) MORVO_UNAVAILABLE(server.whyNot());
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "data");
  for (const char* name : {"brox.wav", "vok^49.gif"}) {
    std::filesystem::copy_file(shippedAsset(name), dir / "data" / name);
  }
  const std::vector<std::string> args = {"--dir", (dir / "data").string(), "--keys",
                                         "0:Esc", "--start-time",          "12:00:00"};
  auto with = [&args](std::vector<std::string> more) {
    more.insert(more.begin(), args.begin(), args.end());
    return more;
  };
  const BinaryRun windowed = runBinary(
      with({"--capture", (dir / "window").string()}),
      {"PATH=/usr/bin:/bin", "DISPLAY=" + server.display(), "SDL_AUDIODRIVER=alsa",
       "AUDIODEV=morvo_no_such_pcm",
       "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"});
  const BinaryRun headless = runBinary(with({"--headless", "--capture", (dir / "free").string()}));

  EXPECT_EQ(windowed.exit_code, 0) << windowed.standard_error;
  EXPECT_EQ(windowed.standard_error.rfind("morvo: no sound device (", 0), 0u)
      << windowed.standard_error;
  EXPECT_EQ(windowed.standard_error.find('\n'), windowed.standard_error.size() - 1)
      << windowed.standard_error;
  const std::vector<uint8_t> played = fileBytes(dir / "window" / "audio.wav");
  EXPECT_GT(played.size(), 44u);
  EXPECT_EQ(played, fileBytes(dir / "free" / "audio.wav"));
}

}  // namespace
}  // namespace morvo::test
