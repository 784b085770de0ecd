// A window run that ends with a failure message shows it to the person
// before the window goes: on the emulated screen it vanished with the text
// mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/x_server.hpp"

namespace morvo::test {
namespace {

int shellStatus(const std::string& command) {
  return std::system(command.c_str());
}

TEST(WindowMessage, FailureMessageIsShownUntilThePersonDismissesIt) {
  if (shellStatus("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::copy_file(shippedAsset("brox.wav"), dir / "data" / "brox.wav");
  // The shipped picture with a GIF89a signature, which the presentation
  // refuses.
  std::ifstream in(shippedAsset("vok^49.gif"), std::ios::binary);
  std::string picture(std::istreambuf_iterator<char>(in), {});
  picture[4] = '9';
  dir.write("data/vok^49.gif", picture);

  RunningBinary window(
      {"--dir", (dir / "data").string(), "--seek", "13", "--trace", (dir / "t.jsonl").string()},
      {"PATH=/usr/bin:/bin", "DISPLAY=" + server.display(), "SDL_AUDIODRIVER=alsa",
       "AUDIODEV=morvo_no_such_pcm",
       "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"});
  const std::string find_box =
      "DISPLAY=" + server.display() + " xdotool search --name '^morvo: the presentation ended$'";
  ASSERT_TRUE(waitFor([&] { return shellStatus(find_box + " >/dev/null 2>&1") == 0; }))
      << "no message box";
  // The box stays until the person answers it.
  const std::string trace_before = [&] {
    std::ifstream t(dir / "t.jsonl");
    return std::string(std::istreambuf_iterator<char>(t), {});
  }();
  EXPECT_NE(trace_before.find("\"reason\":\"failure\""), std::string::npos)
      << "the outputs are finished before the box asks";
  shellStatus(find_box + " windowfocus key Return >/dev/null 2>&1");
  const BinaryRun run = window.finish();
  EXPECT_EQ(run.exit_code, 1) << run.standard_error;
  EXPECT_NE(run.standard_error.find("morvo: "), std::string::npos);
}

}  // namespace
}  // namespace morvo::test
