// End-to-end runs of the window host on a virtual X display: a signal
// stops it as a signal, not as a closed window, and a lost display ends it
// with its outputs finished.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"

// Last: Xlib defines macros (None, True, False) that clash with names above.
#include <X11/Xlib.h>

namespace morvo::test {
namespace {

namespace fs = std::filesystem;

// An Xvfb server on a display number of its own choice, stopped with the
// test.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int number_pipe[2];
    if (pipe2(number_pipe, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(number_pipe[1], 3);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(number_pipe[1]);
    std::string number;
    char c = 0;
    while (read(number_pipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(number_pipe[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() { stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool running() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The top-level window named "morvo" on `display`, or 0.
Window morvoWindow(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return 0;
  }
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, "morvo") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Does `act` on a connection of the test's own to `x`, closed after it.
void onDisplay(const VirtualDisplay& x, const std::function<void(Display*)>& act) {
  Display* display = XOpenDisplay(x.name().c_str());
  ASSERT_NE(display, nullptr);
  act(display);
  XSync(display, False);
  XCloseDisplay(display);
}

struct WindowRun {
  TempDir dir;
  fs::path trace() const { return dir / "trace.jsonl"; }
  fs::path capture() const { return dir / "cap"; }

  std::vector<std::string> args() const {
    return {"--dir",        shippedAsset("brox.wav").parent_path().string(),
            "--trace",      trace().string(),
            "--capture",    capture().string(),
            "--start-time", "12:00:00"};
  }
  std::vector<std::string> environment(const VirtualDisplay& x) const {
    // SDL's start leaves a block of the session bus library unfreed: not
    // this program's leak, and the sanitizer would turn it into exit 1.
    return {"PATH=/usr/bin:/bin", "DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0"};
  }
};

std::string lastEnd(const fs::path& trace) {
  const std::vector<TraceEvent> events = readTrace(trace);
  if (events.empty() || events.back().at("ev") != "end") return "(no end last)";
  return events.back().at("reason").get<std::string>();
}

struct LossCase {
  std::string name;
  // Takes the display or the window away from the running presentation.
  std::function<void(VirtualDisplay&, Window)> take_away;
};

void PrintTo(const LossCase& c, std::ostream* os) {
  *os << c.name;
}

class LostDisplay : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostDisplay, EndsTheRunWithItsOutputsFinishedAndExit69) {
  VirtualDisplay x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb to run a window on";
  const WindowRun w;
  RunningBinary running(w.args(), w.environment(x));
  Window window = 0;
  ASSERT_TRUE(waitFor([&] {
    onDisplay(x, [&](Display* d) { window = morvoWindow(d); });
    return window != 0;
  }));
  ASSERT_TRUE(waitFor([&] { return fs::exists(w.trace()) && fs::file_size(w.trace()) > 0; }));
  GetParam().take_away(x, window);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 69) << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("display was lost"), std::string::npos) << run.standard_error;
  EXPECT_EQ(lastEnd(w.trace()), "display_lost");
  EXPECT_FALSE(framesOf(w.capture()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, LostDisplay,
    ::testing::Values(LossCase{"ClientKilled",
                               [](VirtualDisplay& x, Window win) {
                                 onDisplay(x, [&](Display* d) { XKillClient(d, win); });
                               }},
                      LossCase{"WindowDestroyed",
                               [](VirtualDisplay& x, Window win) {
                                 onDisplay(x, [&](Display* d) { XDestroyWindow(d, win); });
                               }},
                      LossCase{"ServerGone", [](VirtualDisplay& x, Window) { x.stop(); }}),
    caseName<LossCase>);

TEST(Window, ASignalStopsTheRunAsASignalAndNotAsAClosedWindow) {
  VirtualDisplay x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb to run a window on";
  const WindowRun w;
  RunningBinary running(w.args(), w.environment(x));
  ASSERT_TRUE(waitFor([&] { return fs::exists(w.trace()) && fs::file_size(w.trace()) > 0; }));
  running.signal(SIGTERM);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + SIGTERM) << run.standard_error;
  EXPECT_NE(run.standard_error.find("stopped by SIGTERM"), std::string::npos) << run.standard_error;
  EXPECT_EQ(lastEnd(w.trace()), "signal");
}

}  // namespace
}  // namespace morvo::test
