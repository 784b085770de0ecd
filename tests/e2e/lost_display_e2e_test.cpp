// End-to-end runs of the window host on a virtual X display: a signal
// stops it as a signal, not as a closed window, and a lost display ends it
// with its outputs finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"
#include "support/x_server.hpp"

// Last: Xlib defines macros (None, True, False) that clash with names above.
#include <X11/Xlib.h>

namespace morvo::test {
namespace {

namespace fs = std::filesystem;

// Does `act` on a connection of the test's own to `x`, closed after it.
void onDisplay(const XServer& x, const std::function<void(Display*)>& act) {
  Display* display = XOpenDisplay(x.display().c_str());
  ASSERT_NE(display, nullptr);
  act(display);
  XSync(display, False);
  XCloseDisplay(display);
}

struct WindowRun {
  ScratchDirectory dir;
  fs::path trace() const { return dir / "trace.jsonl"; }
  fs::path capture() const { return dir / "cap"; }

  std::vector<std::string> args() const {
    return {"--dir",        shippedAsset("brox.wav").parent_path().string(),
            "--trace",      trace().string(),
            "--capture",    capture().string(),
            "--start-time", "12:00:00"};
  }
  std::vector<std::string> environment(const XServer& x) const {
    return {"PATH=/usr/bin:/bin", "DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy",
            "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"};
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
  std::function<void(XServer&, Window)> take_away;
};

void PrintTo(const LossCase& c, std::ostream* os) {
  *os << c.name;
}

class LostDisplay : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostDisplay, EndsTheRunWithItsOutputsFinishedAndExit69) {
  XServer x(1024, 768);
  if (!x.running()) MORVO_UNAVAILABLE(x.whyNot());
  const WindowRun w;
  RunningBinary running(w.args(), w.environment(x));
  Window window = 0;
  {
    // Gone before the display is taken away, which would take it too.
    XClient person(x);
    ASSERT_TRUE(person.connected());
    ASSERT_TRUE(waitFor([&] { return (window = person.windowNamed("morvo")) != 0; }));
  }
  ASSERT_TRUE(waitFor([&] { return fs::exists(w.trace()) && fs::file_size(w.trace()) > 0; }));
  GetParam().take_away(x, window);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 69) << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("display was lost"), std::string::npos) << run.standard_error;
  EXPECT_EQ(lastEnd(w.trace()), "signal");
  EXPECT_FALSE(framesOf(w.capture()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, LostDisplay,
    ::testing::Values(LossCase{"ClientKilled",
                               [](XServer& x, Window win) {
                                 onDisplay(x, [&](Display* d) { XKillClient(d, win); });
                               }},
                      LossCase{"WindowDestroyed",
                               [](XServer& x, Window win) {
                                 onDisplay(x, [&](Display* d) { XDestroyWindow(d, win); });
                               }},
                      LossCase{"ServerGone", [](XServer& x, Window) { x.stop(); }}),
    caseName<LossCase>);

TEST(WindowSignal, StopsTheRunAsASignalAndNotAsAClosedWindow) {
  XServer x(1024, 768);
  if (!x.running()) MORVO_UNAVAILABLE(x.whyNot());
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
