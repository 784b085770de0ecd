// End-to-end runs of the binary that pause, seek, end early and replay:
// whatever the host does to the run, its trace and card bytes are those of
// the run itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/x_server.hpp"

namespace morvo::test {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The shell's answer to `command`, its exit status in `status`.
std::string shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int code = pclose(pipe);
  if (status) *status = code;
  return output;
}

std::vector<std::string> headlessRun(const std::filesystem::path& capture,
                                     const std::filesystem::path& trace) {
  return {"--headless",     "--dir",    MORVO_SOURCE_DIR "/assets",
          "--start-time",   "12:00:00", "--capture",
          capture.string(), "--trace",  trace.string()};
}

std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(Until, EndsTheRunThereWithTheTraceOfTheRunUpToIt) {
  ScratchDirectory dir;
  const BinaryRun whole =
      runBinary(plus(headlessRun(dir / "whole", dir / "whole.jsonl"), {"--keys", "40:Enter"}));
  const BinaryRun until = runBinary(plus(headlessRun(dir / "until", dir / "until.jsonl"),
                                         {"--keys", "40:Enter", "--until", "20"}));
  ASSERT_EQ(whole.exit_code, 0) << whole.standard_error;
  ASSERT_EQ(until.exit_code, 0) << until.standard_error;
  const std::vector<std::string> full = lines(fileText(dir / "whole.jsonl"));
  const std::vector<std::string> cut = lines(fileText(dir / "until.jsonl"));
  ASSERT_GT(cut.size(), 100u);
  const std::vector<TraceEvent> events = readTrace(dir / "until.jsonl");
  EXPECT_EQ(events.back()["ev"], "end");
  EXPECT_EQ(events.back()["reason"], "until");
  EXPECT_GE(timeOf(events.back()), 20.0);
  EXPECT_LT(timeOf(events.back()), 20.02);
  // Everything before the end is the whole run's, line for line; the read
  // the run stopped in counts only the reads before the stop.
  for (std::size_t i = 0; i + 2 < cut.size(); ++i) ASSERT_EQ(cut[i], full[i]) << "line " << i + 1;
}

TEST(Seek, CaptureBeginsThereWithTheUninterruptedRunsPicture) {
  ScratchDirectory dir;
  const BinaryRun whole =
      runBinary(plus(headlessRun(dir / "whole", dir / "whole.jsonl"), {"--keys", "40:Enter"}));
  const BinaryRun sought = runBinary(plus(headlessRun(dir / "seek", dir / "seek.jsonl"),
                                          {"--keys", "40:Enter", "--seek", "21.5"}));
  ASSERT_EQ(whole.exit_code, 0) << whole.standard_error;
  ASSERT_EQ(sought.exit_code, 0) << sought.standard_error;
  EXPECT_EQ(fileText(dir / "seek.jsonl"), fileText(dir / "whole.jsonl"))
      << "the trace is the run's, from power-on";
  const std::vector<Frame> all = framesOf(dir / "whole");
  const std::vector<Frame> from = framesOf(dir / "seek");
  ASSERT_FALSE(from.empty());
  EXPECT_GE(from.front().ms, 21500);
  EXPECT_LT(from.front().ms, 21520);
  // The view's first frame is the picture as it stood; every later one is
  // the whole run's own.
  EXPECT_EQ(readPng(from.front().path),
            readPng(frameAt(all, static_cast<double>(from.front().ms) / 1000).path));
  for (std::size_t i = 1; i < from.size(); ++i) {
    const Frame& same = frameAt(all, static_cast<double>(from[i].ms) / 1000);
    ASSERT_EQ(from[i].path.filename(), same.path.filename());
    ASSERT_EQ(readPng(from[i].path), readPng(same.path));
  }
}

TEST(Seek, RecordingBeginsAndEndsThere) {
  ScratchDirectory dir;
  const BinaryRun run =
      runBinary({"--headless", "--dir", MORVO_SOURCE_DIR "/assets", "--seek", "19.9", "--until",
                 "25", "--record", (dir / "melt.mkv").string(), "--record-fps", "10"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string duration =
      shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
            (dir / "melt.mkv").string() + "'");
  ASSERT_FALSE(duration.empty());
  EXPECT_NEAR(std::stod(duration), 5.1, 0.15);
}

struct BadRunFile {
  const char* name;
  std::string text;
  std::string says;
};

using test::PrintTo;

class RunFileRefused : public testing::TestWithParam<BadRunFile> {};

const std::string kGoodStart =
    R"({"format":"morvo-run","version":1,"start_seconds":43200,"speed":1,"sound_card":true,)"
    R"("sb_port":"220","sb_dma":1,"blaster":"A220 I7 D1 H5 T6","person":false,)";

TEST_P(RunFileRefused, WithExit64AndTheFieldNamed) {
  ScratchDirectory dir;
  dir.write("run.json", GetParam().text);
  const BinaryRun run =
      runBinary({"--headless", "--dir", MORVO_SOURCE_DIR "/assets", "--replay",
                 (dir / "run.json").string(), "--trace", (dir / "t.jsonl").string()});
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.standard_error.find(GetParam().says), std::string::npos) << run.standard_error;
  EXPECT_FALSE(std::filesystem::exists(dir / "t.jsonl")) << "nothing is opened for a bad file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFileRefused,
    testing::Values(
        BadRunFile{"not_json", "{nope", "not a run file"},
        BadRunFile{"foreign", R"({"format":"other","version":1})", "field format"},
        BadRunFile{"later_version", R"({"format":"morvo-run","version":2})",
                   "field version: 2 is newer"},
        BadRunFile{"key_time_negative",
                   kGoodStart +
                       R"("keys":[{"t_ns":-1,"key":[13,28]}],"end":{"t_ns":0,"cause":"program"}})",
                   "field keys[0].t_ns"},
        BadRunFile{"key_code_too_large",
                   kGoodStart +
                       R"("keys":[{"t_ns":5,"key":[300,28]}],"end":{"t_ns":0,"cause":"program"}})",
                   "field keys[0].key[0]"},
        BadRunFile{"unknown_end", kGoodStart + R"("keys":[],"end":{"t_ns":0,"cause":"later"}})",
                   "field end.cause"},
        BadRunFile{"missing_end", kGoodStart + R"("keys":[]})", "field end is missing"},
        BadRunFile{"signed_port",
                   R"({"format":"morvo-run","version":1,"start_seconds":0,"speed":1,)"
                   R"("sound_card":true,"sb_port":"-40","sb_dma":1,"blaster":null,"person":false,)"
                   R"("keys":[],"end":{"t_ns":0,"cause":"program"}})",
                   "field sb_port"},
        BadRunFile{"port_of_the_dma_controller",
                   R"({"format":"morvo-run","version":1,"start_seconds":0,"speed":1,)"
                   R"("sound_card":true,"sb_port":"000","sb_dma":1,"blaster":null,"person":false,)"
                   R"("keys":[],"end":{"t_ns":0,"cause":"program"}})",
                   "field sb_port"}),
    caseName<BadRunFile>);

// The environment of a window run on `server` without a sound device.
std::vector<std::string> windowEnvironment(const XServer& server) {
  return {"PATH=/usr/bin:/bin", "DISPLAY=" + server.display(), "SDL_AUDIODRIVER=alsa",
          "AUDIODEV=morvo_no_such_pcm",
          "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"};
}

// Sends keys to the window named `title` on the server, as a person would
// type them, once the window can take the focus.
bool typeInWindow(const XServer& server, const std::string& title, const std::string& keys) {
  return waitFor([&] {
    int status = -1;
    shell("DISPLAY=" + server.display() + " timeout 60 xdotool search --sync --name '^" + title +
              "$' windowfocus --sync key --delay 30 " + keys + " >/dev/null 2>&1",
          &status);
    return status == 0;
  });
}

bool windowTitled(const XServer& server, const std::string& title) {
  int status = -1;
  shell("DISPLAY=" + server.display() + " xdotool search --name '^" + title + "$' >/dev/null 2>&1",
        &status);
  return status == 0;
}

bool toolMissing(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0;
}

TEST(WindowSession, PausedRunHasTheTraceAndCardBytesOfTheUnpausedRun) {
  if (toolMissing("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  const std::vector<std::string> shape = {
      "--dir", MORVO_SOURCE_DIR "/assets", "--start-time", "12:00:00", "--seek", "8", "--until",
      "13"};
  RunningBinary window(plus(shape, {"--capture", (dir / "window").string(), "--trace",
                                    (dir / "window.jsonl").string()}),
                       windowEnvironment(server));
  ASSERT_TRUE(
      waitFor([&] { return fileText(dir / "window.jsonl").find("0x22C") != std::string::npos; }));
  ASSERT_TRUE(typeInWindow(server, "morvo", "ctrl+F8"));
  EXPECT_TRUE(waitFor([&] { return windowTitled(server, "morvo \\(muted\\)"); }));
  ASSERT_TRUE(typeInWindow(server, "morvo \\(muted\\)", "alt+Pause"));
  EXPECT_TRUE(waitFor([&] { return windowTitled(server, "morvo \\(paused, muted\\)"); }));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(typeInWindow(server, "morvo \\(paused, muted\\)", "alt+Pause ctrl+F8"));
  const BinaryRun windowed = window.finish();
  ASSERT_EQ(windowed.exit_code, 0) << windowed.standard_error;

  const BinaryRun headless =
      runBinary(plus(shape, {"--headless", "--capture", (dir / "free").string(), "--trace",
                             (dir / "free.jsonl").string()}));
  ASSERT_EQ(headless.exit_code, 0) << headless.standard_error;
  EXPECT_EQ(fileText(dir / "window.jsonl"), fileText(dir / "free.jsonl"));
  EXPECT_GT(fileText(dir / "window" / "audio.wav").size(), 44u);
  EXPECT_EQ(fileText(dir / "window" / "audio.wav"), fileText(dir / "free" / "audio.wav"));
}

TEST(WindowSession, SeekingForwardAndBackLeavesTheTraceOfTheUninterruptedRun) {
  if (toolMissing("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  const std::vector<std::string> shape = {
      "--dir", MORVO_SOURCE_DIR "/assets", "--start-time", "12:00:00", "--until", "24"};
  RunningBinary window(plus(shape, {"--trace", (dir / "window.jsonl").string()}),
                       windowEnvironment(server));
  ASSERT_TRUE(waitFor([&] { return windowTitled(server, "morvo"); }));
  // Forward into the sound, back into the text, and from the start again.
  ASSERT_TRUE(typeInWindow(server, "morvo", "alt+Right alt+Right"));
  ASSERT_TRUE(
      waitFor([&] { return fileText(dir / "window.jsonl").find("0x22C") != std::string::npos; }));
  ASSERT_TRUE(typeInWindow(server, "morvo", "alt+Left alt+Home alt+Right alt+Right alt+Right"));
  const BinaryRun windowed = window.finish();
  ASSERT_EQ(windowed.exit_code, 0) << windowed.standard_error;
  EXPECT_EQ(windowed.standard_error.find("cannot seek"), std::string::npos)
      << windowed.standard_error;

  const BinaryRun headless =
      runBinary(plus(shape, {"--headless", "--trace", (dir / "free.jsonl").string()}));
  ASSERT_EQ(headless.exit_code, 0) << headless.standard_error;
  EXPECT_EQ(fileText(dir / "window.jsonl"), fileText(dir / "free.jsonl"));
}

TEST(WindowSession, SeekBackIsRefusedWhileCapturing) {
  if (toolMissing("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  RunningBinary window({"--dir", MORVO_SOURCE_DIR "/assets", "--seek", "6", "--until", "9",
                        "--capture", (dir / "cap").string()},
                       windowEnvironment(server));
  ASSERT_TRUE(typeInWindow(server, "morvo", "alt+Left"));
  const BinaryRun run = window.finish();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(run.standard_error.find("morvo: cannot seek back: a capture or recording follows the "
                                    "run forward only"),
            std::string::npos)
      << run.standard_error;
}

TEST(WindowSession, RunPlayedWithTypedKeysReplaysHeadlessToTheSameTrace) {
  if (toolMissing("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  // From the melt on: the melt takes the x as it goes, and the Enter after
  // the credits ends the wait for a key.
  RunningBinary window({"--dir", MORVO_SOURCE_DIR "/assets", "--seek", "21", "--trace",
                        (dir / "played.jsonl").string(), "--save-run", (dir / "run.json").string()},
                       windowEnvironment(server));
  ASSERT_TRUE(waitFor([&] { return windowTitled(server, "morvo"); }));
  ASSERT_TRUE(waitFor([&] {
    return fileText(dir / "played.jsonl").find("\"ev\":\"block\"") != std::string::npos;
  }));
  ASSERT_TRUE(typeInWindow(server, "morvo", "x"));
  ASSERT_TRUE(waitFor([&] {
    return fileText(dir / "played.jsonl").find("JOIN VARN PELLIX NEEDS YOU!") != std::string::npos;
  }));
  typeInWindow(server, "morvo", "Return");
  const BinaryRun played = window.finish();
  ASSERT_EQ(played.exit_code, 0) << played.standard_error;
  EXPECT_NE(played.standard_error.find("run saved as"), std::string::npos) << played.standard_error;

  const BinaryRun replayed =
      runBinary({"--headless", "--dir", MORVO_SOURCE_DIR "/assets", "--replay",
                 (dir / "run.json").string(), "--trace", (dir / "replayed.jsonl").string()});
  ASSERT_EQ(replayed.exit_code, 0) << replayed.standard_error;
  const std::string trace = fileText(dir / "played.jsonl");
  EXPECT_NE(trace.find("\"key\":[120]"), std::string::npos) << "the typed x was taken";
  EXPECT_EQ(fileText(dir / "replayed.jsonl"), trace);
}

TEST(WindowSession, QuitKeyEndsTheRunAtOnce) {
  if (toolMissing("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const XServer server(1024, 768);
  if (!server.running()) GTEST_SKIP() << server.whyNot();
  ScratchDirectory dir;
  RunningBinary window(
      {"--dir", MORVO_SOURCE_DIR "/assets", "--seek", "20", "--trace", (dir / "t.jsonl").string()},
      windowEnvironment(server));
  ASSERT_TRUE(waitFor(
      [&] { return fileText(dir / "t.jsonl").find("\"ev\":\"block\"") != std::string::npos; }));
  // The window is gone before the tool has finished with it: its own
  // status says nothing.
  shell("DISPLAY=" + server.display() +
        " timeout 60 xdotool search --name '^morvo$' windowfocus key ctrl+F9 >/dev/null 2>&1");
  const BinaryRun run = window.finish();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::vector<TraceEvent> trace = readTrace(dir / "t.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["reason"], "quit");
  EXPECT_LT(timeOf(trace.back()), 30.0);
}

}  // namespace
}  // namespace morvo::test
