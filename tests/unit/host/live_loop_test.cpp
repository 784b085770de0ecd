#include "host/live/live_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/outputs/screen_picture.hpp"
#include "host/session/session.hpp"
#include "machine/machine.hpp"

namespace morvo::host {
namespace {

using machine::Nanoseconds;
constexpr Nanoseconds kSecond = machine::kNanosecondsPerSecond;
constexpr Nanoseconds kMs = 1'000'000;
const machine::Keystroke kEnter{13, 28};

// A host on a wall clock of its own: every wait moves it on at once to the
// wait's end, or to a key pressed before then, so that the run is the same
// however fast the machine running the test is. It notes every refresh it
// shows and the ones at which the picture changed.
class ClockedHost : public LiveLoop {
 public:
  static constexpr Nanoseconds kForever_ns = 100 * kSecond;

  // `sleeps`: it waits over the refreshes that can change nothing; else it
  // shows every one, as the reference.
  ClockedHost(Session& session, Nanoseconds press_wall_ns, bool sleeps)
      : session_(session), press_wall_ns_(press_wall_ns), sleeps_(sleeps) {}

  Nanoseconds wallNs() const override { return wall_ns_; }
  bool waitForEvent(Nanoseconds wall_ns) override {
    const bool press_first = !pressed_ && press_wall_ns_ >= wall_ns_ && press_wall_ns_ < wall_ns;
    if (!press_first && wall_ns > kForever_ns) {
      // Nothing would end this wait: a person would close the window.
      waited_for_ever = true;
      session_.stop(machine::HostQuit::Cause::windowClosed);
      return false;
    }
    wall_ns_ = std::max(wall_ns_, press_first ? press_wall_ns_ : wall_ns);
    return press_first;
  }
  void takeEvents() override {
    if (pressed_ || wall_ns_ < press_wall_ns_) return;
    pressed_ = true;
    typed_at_ns = session_.now();
    typed_period_ns = kSecond / session_.vga().geometry().refresh_hz;
    session_.type(kEnter);
  }
  void afterRun() override { session_.takeSound(); }
  void present() override {
    if (shown.empty()) first_shown_ns = session_.now();
    shown.push_back(session_.now());
    if (picture_.update(session_.vga()) && picture_.rgb() != last_rgb_) {
      last_rgb_ = picture_.rgb();
      changed.push_back(session_.now());
    }
  }
  bool paused() const override { return false; }
  void waitWhilePaused() override {}
  bool mayWaitLong() const override { return sleeps_; }

  // The emulated time due at the wall's `wall_ns`: the first refresh is
  // shown at the wall's 0.
  Nanoseconds emulatedAt(Nanoseconds wall_ns) const { return wall_ns + first_shown_ns; }
  // The refreshes shown from `from_ns` to `to_ns` of emulated time.
  long shownBetween(Nanoseconds from_ns, Nanoseconds to_ns) const {
    return std::count_if(shown.begin(), shown.end(),
                         [&](Nanoseconds at) { return at >= from_ns && at < to_ns; });
  }

  std::vector<Nanoseconds> shown;
  std::vector<Nanoseconds> changed;
  Nanoseconds first_shown_ns = 0;
  Nanoseconds typed_at_ns = -1;
  Nanoseconds typed_period_ns = 0;
  bool waited_for_ever = false;

 private:
  Session& session_;
  Nanoseconds wall_ns_ = 0;
  Nanoseconds press_wall_ns_;
  bool sleeps_;
  bool pressed_ = false;
  ScreenPicture picture_;
  std::vector<uint8_t> last_rgb_;
};

struct LiveRun {
  Session session;
  ClockedHost host;

  // The emulated times at which the outputs wrote out what they held.
  std::vector<Nanoseconds> synced;

  LiveRun(Nanoseconds press_wall_ns, bool sleeps)
      : session(shippedSettings()), host(session, press_wall_ns, sleeps) {
    session.setHooks({.sync_outputs = [this] { synced.push_back(session.now()); }});
    session.makeLive();
    host.run(session);
  }
  static SessionSettings shippedSettings() {
    SessionSettings settings;
    settings.machine.start_seconds = 12 * 3600;
    settings.machine.current_directory = MORVO_SOURCE_DIR "/assets";
    settings.machine.environment = {"BLASTER=A220 I7 D1 H5 T6"};
    return settings;
  }
};

// The credits wait for a key from about 31.4 s on; the key ends the run.
constexpr Nanoseconds kPress_ns = 35 * kSecond + 3'700'000;

TEST(LiveLoop, AKeyPressedWhileNothingChangesIsTypedAtTheNextRefresh) {
  const LiveRun run(kPress_ns, true);
  ASSERT_TRUE(run.session.ended());
  // The key itself ends the run: the run goes on once it is typed.
  EXPECT_FALSE(run.host.waited_for_ever);
  EXPECT_FALSE(run.session.stopCause());
  ASSERT_GE(run.host.typed_at_ns, 0);
  const Nanoseconds pressed_ns = run.host.emulatedAt(kPress_ns);
  EXPECT_GE(run.host.typed_at_ns, pressed_ns);
  EXPECT_LE(run.host.typed_at_ns, pressed_ns + run.host.typed_period_ns);
  ASSERT_EQ(run.session.inputLog().entries().size(), 1u);
}

TEST(LiveLoop, SleepsOverRefreshesThatCanChangeNothing) {
  const LiveRun run(kPress_ns, true);
  const ClockedHost& host = run.host;
  // 60 to 70 refreshes a second are run; these stretches show far fewer.
  struct Stretch {
    const char* name;
    Nanoseconds from_ns, to_ns;
    long most;
  };
  const Stretch stretches[] = {
      // A wait on the clock, the picture unchanged: a refresh a tick.
      {"picture held", 14'500 * kMs, 19'500 * kMs, 5 * 19},
      // The wait for a key: nothing until the key comes.
      {"key awaited", 32 * kSecond, 35 * kSecond, 2},
  };
  for (const Stretch& stretch : stretches) {
    EXPECT_LE(host.shownBetween(stretch.from_ns, stretch.to_ns), stretch.most) << stretch.name;
  }
  EXPECT_LT(static_cast<long>(host.shown.size()), 35 * 70 / 2);
}

TEST(LiveLoop, OutputsAreWrittenOutBeforeALongWait) {
  const LiveRun run(kPress_ns, true);
  // The credits' last line is written at 31.34 s; the wait for the key
  // that follows runs nothing until the key comes.
  const bool before_the_key =
      std::any_of(run.synced.begin(), run.synced.end(),
                  [&](Nanoseconds at) { return at >= 31'340 * kMs && at < run.host.typed_at_ns; });
  EXPECT_TRUE(before_the_key);
  // Still about once an emulated second while the run goes on.
  EXPECT_GE(run.synced.size(), 30u);
}

TEST(LiveLoop, ShowsEveryChangeAtTheRefreshThatShowsEveryRefresh) {
  const LiveRun sleeping(kPress_ns, true);
  const LiveRun reference(kPress_ns, false);
  ASSERT_GT(reference.host.changed.size(), 500u);
  EXPECT_EQ(sleeping.host.changed, reference.host.changed);
  EXPECT_EQ(sleeping.host.typed_at_ns, reference.host.typed_at_ns);
  EXPECT_LT(sleeping.host.shown.size() * 2, reference.host.shown.size());
}

}  // namespace
}  // namespace morvo::host
