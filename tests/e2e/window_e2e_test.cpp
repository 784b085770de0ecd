// End-to-end runs of the binary in a window on an X server of the test's
// own, looked at and typed on as a person at that desktop would: what the
// window shows against what the capture wrote, the keys that reach the
// emulated keyboard and those the window keeps for itself, and the ways a
// person ends the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"
#include "support/x_server.hpp"

namespace morvo::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A window run that starts, captures and traces in its scratch directory.
struct WindowRun : ShippedDataScratch {
  std::vector<std::string> args() const {
    return {"--dir",   data().string(),  "--start-time", "12:00:00",
            "--trace", trace().string(), "--capture",    capture().string()};
  }
  static std::vector<std::string> environment(const XServer& x) {
    return {"PATH=/usr/bin:/bin", "DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy",
            "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"};
  }
};

// True when `shown`, a 4:3 window filled with a picture, shows `picture`:
// the window's pixel at the centre of each picture pixel has its colour.
// The seams between two pixels, which the window blends where a pixel is
// not a whole number of window pixels, are not looked at; so a picture
// pixel must be at least two window pixels wide and high, or exactly one.
bool shows(const Image& shown, const Image& picture) {
  if (picture.width == 0 || shown.width * 3 != shown.height * 4) return false;
  for (int y = 0; y < picture.height; ++y) {
    const int shown_y = (2 * y + 1) * shown.height / (2 * picture.height);
    for (int x = 0; x < picture.width; ++x) {
      const int shown_x = (2 * x + 1) * shown.width / (2 * picture.width);
      const auto at = static_cast<std::size_t>((y * picture.width + x) * 3);
      const auto shown_at = static_cast<std::size_t>((shown_y * shown.width + shown_x) * 3);
      for (std::size_t c = 0; c < 3; ++c) {
        if (shown.rgb[shown_at + c] != picture.rgb[at + c]) return false;
      }
    }
  }
  return true;
}

bool lit(const Image& picture) {
  for (const uint8_t v : picture.rgb) {
    if (v != 0) return true;
  }
  return false;
}

// True when `shown` shows one of the latest frames of the capture that
// are not all black: the window shows each picture right after the
// capture took it, whose worker threads may write it a little later.
bool showsALatestFrame(const Image& shown, const fs::path& capture) {
  if (!fs::exists(capture / "frames")) return false;
  const std::vector<Frame> frames = framesOf(capture);
  const std::size_t latest = std::min<std::size_t>(frames.size(), 8);
  for (std::size_t i = frames.size(); i > frames.size() - latest; --i) {
    const Image frame = readPng(frames[i - 1].path);
    if (lit(frame) && shows(shown, frame)) return true;
  }
  return false;
}

// The last frame of a capture in the credits' mode, 640x480.
Image lastCreditsFrame(const fs::path& capture) {
  Image last;
  for (const Frame& frame : framesOf(capture)) {
    Image picture = readPng(frame.path);
    if (picture.width == 640 && picture.height == 480) last = std::move(picture);
  }
  return last;
}

std::vector<std::vector<int>> keysTaken(const fs::path& trace) {
  std::vector<std::vector<int>> keys;
  for (const TraceEvent& e : eventsNamed(readTrace(trace), "key")) {
    keys.push_back(e.at("key").get<std::vector<int>>());
  }
  return keys;
}

std::string lastEnd(const fs::path& trace) {
  const std::vector<TraceEvent> events = readTrace(trace);
  if (events.empty() || events.back().at("ev") != "end") return "(no end last)";
  return events.back().at("reason").get<std::string>();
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

// The whole presentation in a 640x480 window on a 1024x768 screen, as a
// person uses it: Alt+Enter takes it to full screen and back, text and a
// function key typed early wait in the keyboard buffer and are taken by
// the melt, Ctrl+F5 saves a screenshot into the pictures directory's
// morvo/, and after the credits a typed key ends it. What the window
// shows, in both sizes and at the end, is what the capture holds, and the
// keys the window keeps for itself never reach the presentation.
TEST(Window, APersonTypesGoesFullScreenSavesAScreenshotAndEndsAfterTheCredits) {
  XServer x(1024, 768);
  if (!x.running()) MORVO_UNAVAILABLE(x.whyNot());
  if (const std::string why = XClient::withoutXdotool(); !why.empty()) MORVO_UNAVAILABLE(why);
  XClient person(x);
  ASSERT_TRUE(person.connected());
  const WindowRun w;
  // The credits as they stand complete, from a run on emulated time.
  const ScratchDirectory reference;
  const BinaryRun free =
      runBinary(headlessArgs(w.data(), reference / "cap", reference / "trace.jsonl"));
  ASSERT_EQ(free.exit_code, 0) << free.standard_error;
  const Image credits = lastCreditsFrame(reference / "cap");
  ASSERT_GT(credits.width, 0);

  std::vector<std::string> environment = WindowRun::environment(x);
  environment.push_back("XDG_PICTURES_DIR=" + (w.dir / "pictures").string());
  RunningBinary running(w.args(), environment, w.dir.path());
  XClient::WindowId window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = person.windowNamed("morvo")) != 0; }));
  const std::string id = std::to_string(window);
  ASSERT_TRUE(person.xdotool("windowfocus --sync " + id));

  ASSERT_TRUE(person.xdotool("key alt+Return"));
  EXPECT_TRUE(waitFor([&] {
    const Image shown = person.image(window);
    return person.serveFullscreenRequests(window) == 1 && shown.width == 1024 &&
           showsALatestFrame(shown, w.capture());
  })) << "the full screen does not show the capture's picture";
  ASSERT_TRUE(person.xdotool("key alt+Return"));
  EXPECT_TRUE(waitFor([&] {
    const Image shown = person.image(window);
    return person.serveFullscreenRequests(window) == 2 && shown.width == 640 &&
           showsALatestFrame(shown, w.capture());
  })) << "the window back from full screen does not show the capture's picture";

  ASSERT_TRUE(person.xdotool("type ab"));
  ASSERT_TRUE(person.xdotool("key F1"));
  ASSERT_TRUE(person.xdotool("key ctrl+F5"));
  fs::path screenshot;
  Image saved;
  EXPECT_TRUE(waitFor([&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(w.dir / "pictures" / "morvo", ec)) {
      screenshot = entry.path();
    }
    saved = screenshot.empty() ? Image{} : readPng(screenshot);
    return saved.width > 0;
  })) << "no screenshot";

  EXPECT_TRUE(waitFor([&] { return person.image(window) == credits; }))
      << "the window does not show the credits as the capture has them";
  ASSERT_TRUE(person.xdotool("key space"));
  const BinaryRun run = running.finish();

  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "morvo: screenshot saved as " + screenshot.string() + "\n");
  EXPECT_EQ(lastEnd(w.trace()), "normal");
  // The melt takes what waited, one key a step; the space ends the wait.
  EXPECT_EQ(keysTaken(w.trace()), (std::vector<std::vector<int>>{{'a'}, {'b'}, {0, 59}, {' '}}));
  EXPECT_EQ(lastCreditsFrame(w.capture()), credits);
  // The screenshot is the emulated screen at 4:3, 1600x1200 for 320x200:
  // one of the pictures the capture holds.
  ASSERT_EQ(saved.width, 1600);
  ASSERT_EQ(saved.height, 1200);
  bool captured = false;
  for (const Frame& frame : framesOf(w.capture())) {
    const Image picture = readPng(frame.path);
    captured = captured || (picture.width == 320 && lit(picture) && shows(saved, picture));
  }
  EXPECT_TRUE(captured) << "the screenshot is none of the capture's pictures";
}

// Closing the window is the person ending the run, as Escape is.
TEST(Window, ItsCloseButtonEndsTheRunAsEscapeDoes) {
  XServer x(1024, 768);
  if (!x.running()) MORVO_UNAVAILABLE(x.whyNot());
  XClient person(x);
  ASSERT_TRUE(person.connected());
  const WindowRun w;
  RunningBinary running(w.args(), WindowRun::environment(x));
  XClient::WindowId window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = person.windowNamed("morvo")) != 0; }));
  ASSERT_TRUE(waitFor([&] { return person.image(window).width == 640; }));
  person.askToClose(window);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(lastEnd(w.trace()), "escape");
  EXPECT_FALSE(framesOf(w.capture()).empty()) << "the capture was not finished";
}

// The window's _NET_WM_ICON as xprop reads it: its width, its height, then
// a pixel a number (alpha, red, green, blue from the top byte down).
std::vector<unsigned long> windowIcon(const XServer& x, XClient::WindowId window) {
  const std::string command = "DISPLAY=" + x.display() + " xprop -id " + std::to_string(window) +
                              " -notype -f _NET_WM_ICON 32c '=$0+\\n' _NET_WM_ICON";
  std::vector<unsigned long> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, got);
  pclose(pipe);
  const std::size_t equals = text.find('=');
  if (text.rfind("_NET_WM_ICON=", 0) != 0 || equals == std::string::npos) return values;
  std::istringstream numbers(text.substr(equals + 1));
  for (std::string number; std::getline(numbers, number, ',');) {
    values.push_back(std::stoul(number));
  }
  return values;
}

TEST(Window, CarriesTheIconOfTheDesktopEntry) {
  if (access("/usr/bin/xprop", X_OK) != 0) MORVO_UNAVAILABLE("/usr/bin/xprop is not installed");
  XServer x(1024, 768);
  if (!x.running()) MORVO_UNAVAILABLE(x.whyNot());
  XClient person(x);
  ASSERT_TRUE(person.connected());
  // The desktop entry's icon as the build made it for hicolor/48x48.
  int width = 0;
  int height = 0;
  const std::vector<uint8_t> desktop =
      readRgbaPng(MORVO_TOOLS_DIR "/../icons/48x48/morvo.png", width, height);
  ASSERT_EQ(width, 48);
  ASSERT_EQ(height, 48);

  const WindowRun w;
  RunningBinary running(w.args(), WindowRun::environment(x));
  XClient::WindowId window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = person.windowNamed("morvo")) != 0; }));
  const std::vector<unsigned long> icon = windowIcon(x, window);
  person.askToClose(window);
  EXPECT_EQ(running.finish().exit_code, 0);

  ASSERT_EQ(icon.size(), 2u + 48 * 48) << "width, height and the pixels";
  EXPECT_EQ(icon[0], 48u);
  EXPECT_EQ(icon[1], 48u);
  int different = 0;
  for (std::size_t i = 0; i < 48 * 48; ++i) {
    const uint8_t* p = &desktop[i * 4];
    const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 |
                               static_cast<unsigned long>(p[0]) << 16 |
                               static_cast<unsigned long>(p[1]) << 8 | p[2];
    if (icon[2 + i] != argb) ++different;
  }
  EXPECT_EQ(different, 0) << "pixels unlike the desktop icon's";
}

}  // namespace
}  // namespace morvo::test
