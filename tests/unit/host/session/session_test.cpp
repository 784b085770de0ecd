#include "host/session/session.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/outputs/trace_writer.hpp"
#include "host/session/run_settings.hpp"
#include "machine/machine.hpp"
#include "support/scratch_directory.hpp"

namespace morvo::host {
namespace {

using machine::Nanoseconds;
constexpr Nanoseconds kSecond = machine::kNanosecondsPerSecond;
const machine::Keystroke kEnter{13, 28};

SessionSettings shippedRun(std::vector<machine::KeySchedule::Entry> keys = {}) {
  SessionSettings settings;
  settings.machine.start_seconds = 10 * 3600;
  settings.machine.current_directory = MORVO_SOURCE_DIR "/assets";
  settings.machine.environment = {"BLASTER=A220 I7 D1 H5 T6"};
  settings.machine.keys = std::move(keys);
  return settings;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A session with its trace in a scratch file.
struct TracedSession {
  test::ScratchDirectory dir{"session"};
  TraceWriter trace;
  Session session;

  explicit TracedSession(SessionSettings settings, bool live = false)
      : session(std::move(settings)) {
    trace.open((dir / "trace.jsonl").string());
    session.setTrace(&trace);
    if (live) session.makeLive();
  }
  std::string traceText() {
    trace.sync();
    return readText(dir / "trace.jsonl");
  }
};

std::string freeRunTrace(SessionSettings settings) {
  TracedSession run(std::move(settings));
  run.session.runToEnd();
  run.trace.close();
  return run.traceText();
}

// Where two traces part: empty when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool more_left = static_cast<bool>(std::getline(left, l));
    const bool more_right = static_cast<bool>(std::getline(right, r));
    if (!more_left && !more_right) return "";
    if (l != r || more_left != more_right) {
      return "line " + std::to_string(line) + ": " + (more_left ? l : "(end)") + " | " +
             (more_right ? r : "(end)");
    }
  }
}

std::vector<uint8_t> screen(const Session& session) {
  const machine::Vga& vga = session.vga();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < vga.geometry().height; ++y) {
    for (int x = 0; x < vga.geometry().width; ++x) pixels.push_back(vga.pixel(x, y));
  }
  return pixels;
}

TEST(Session, RunStepByStepWithPausesIsTheFreeRun) {
  const std::string free = freeRunTrace(shippedRun({{40 * kSecond, kEnter}}));
  TracedSession stepped(shippedRun({{40 * kSecond, kEnter}}));
  int steps = 0;
  while (!stepped.session.ended()) {
    if (steps % 100 == 50) {
      stepped.session.setPaused(true);
      const Nanoseconds held = stepped.session.now();
      stepped.session.advanceTo(held + 3 * kSecond);
      EXPECT_EQ(stepped.session.now(), held) << "emulated time moved while paused";
      stepped.session.setPaused(false);
    }
    stepped.session.step();
    ++steps;
  }
  stepped.trace.close();
  EXPECT_GT(steps, 2000);
  EXPECT_EQ(firstDifference(stepped.traceText(), free), "");
  EXPECT_EQ(stepped.session.endReason(), platform::EndReason::normal);
}

TEST(Session, AdvanceStopsAtTheFirstRefreshAtOrAfterTheTarget) {
  Session session(shippedRun());
  session.advanceTo(7 * kSecond);
  EXPECT_GE(session.now(), 7 * kSecond);
  EXPECT_LT(session.now(), 7 * kSecond + kSecond / 60);
  const Nanoseconds at = session.now();
  session.step();
  EXPECT_GT(session.now(), at);
  EXPECT_LE(session.now(), at + kSecond / 60);
}

TEST(Session, SeekBackGivesTheUninterruptedRunAtTheTarget) {
  const Nanoseconds target = 25 * kSecond;  // in the melt
  std::vector<uint8_t> picture;
  std::string prefix;
  Nanoseconds at = 0;
  {
    TracedSession straight(shippedRun());
    straight.session.advanceTo(target);
    picture = screen(straight.session);
    at = straight.session.now();
    prefix = straight.traceText();
  }
  TracedSession seeking(shippedRun());
  seeking.session.setRewindable([&](std::string&) { return seeking.trace.rewind(); });
  seeking.session.advanceTo(31 * kSecond);
  std::string refusal;
  ASSERT_TRUE(seeking.session.seek(target, refusal)) << refusal;
  EXPECT_EQ(seeking.session.now(), at);
  EXPECT_EQ(screen(seeking.session), picture);
  EXPECT_EQ(firstDifference(seeking.traceText(), prefix), "");
}

// A reader beside the trace: the events' kinds and times as text.
class EventLog : public machine::TraceSink {
 public:
  void event(const machine::TraceEvent& event) override {
    if (event.as<machine::TraceEvent::Start>()) text.clear();
    text += std::to_string(event.t) + " " + std::to_string(event.what.index()) + "\n";
  }
  std::string text;
};

TEST(Session, AReaderReadsEveryRunFromPowerOnAsTheTraceDoes) {
  const Nanoseconds target = 12 * kSecond;  // in the sound
  EventLog straight_log;
  {
    Session straight(shippedRun());
    straight.addTraceReader(straight_log);
    straight.advanceTo(target);
  }
  TracedSession seeking(shippedRun());
  EventLog log;
  seeking.session.addTraceReader(log);
  seeking.session.setRewindable([&](std::string&) { return seeking.trace.rewind(); });
  seeking.session.advanceTo(22 * kSecond);
  std::string refusal;
  ASSERT_TRUE(seeking.session.seek(target, refusal)) << refusal;
  EXPECT_GT(straight_log.text.size(), 1000u);
  EXPECT_EQ(firstDifference(log.text, straight_log.text), "");
}

TEST(Session, SeekBackIsRefusedWhenTheOutputsCannotFollow) {
  Session session(shippedRun());
  session.setRewindable([](std::string& refusal) {
    refusal = "no";
    return false;
  });
  session.advanceTo(3 * kSecond);
  const Nanoseconds at = session.now();
  std::string refusal;
  EXPECT_FALSE(session.seek(kSecond, refusal));
  EXPECT_EQ(refusal, "no");
  EXPECT_EQ(session.now(), at);
  EXPECT_TRUE(session.seek(5 * kSecond, refusal)) << "a forward seek needs no rewinding";
  EXPECT_GE(session.now(), 5 * kSecond);
}

TEST(Session, StopEndsTheRunAtOnceWithItsCause) {
  TracedSession run(shippedRun());
  run.session.advanceTo(12 * kSecond);
  const Nanoseconds at = run.session.now();
  run.session.stop(machine::HostQuit::Cause::quitKey);
  run.trace.close();
  EXPECT_TRUE(run.session.ended());
  EXPECT_EQ(run.session.endReason(), platform::EndReason::quit);
  EXPECT_EQ(run.session.stoppedAt(), at);
  // Closing the files is all that comes after the stop.
  EXPECT_LT(run.session.now() - at, kSecond / 1000);
  EXPECT_TRUE(run.traceText().ends_with("\"ev\":\"end\",\"reason\":\"quit\"}\n"));
}

TEST(Session, EndsAtTheTimeItWasToldWithUntil) {
  SessionSettings settings = shippedRun();
  settings.end_at_ns = 20 * kSecond;
  TracedSession run(std::move(settings));
  run.session.runToEnd();
  run.trace.close();
  EXPECT_EQ(run.session.endReason(), platform::EndReason::until);
  EXPECT_GE(run.session.now(), 20 * kSecond);
  EXPECT_LT(run.session.now(), 20 * kSecond + kSecond / 60);
  EXPECT_NE(run.traceText().find("\"reason\":\"until\""), std::string::npos);
}

// A person at the keyboard types at the refreshes where the host takes
// keys; the run file of the played run replays to the same trace.
struct PlayedRun {
  std::string trace;
  RunFile file;
};

PlayedRun play(const std::vector<std::pair<Nanoseconds, machine::Keystroke>>& typing,
               std::optional<std::pair<Nanoseconds, machine::HostQuit::Cause>> stop,
               Nanoseconds seek_back_at = 0, Nanoseconds seek_back_to = 0) {
  TracedSession run(shippedRun(), true);
  run.session.setRewindable([&](std::string&) { return run.trace.rewind(); });
  std::size_t next = 0;
  bool sought = seek_back_at == 0;
  while (!run.session.ended()) {
    run.session.step();
    if (!sought && run.session.now() >= seek_back_at) {
      std::string refusal;
      EXPECT_TRUE(run.session.seek(seek_back_to, refusal));
      sought = true;
      continue;
    }
    while (next < typing.size() && run.session.now() >= typing[next].first) {
      run.session.type(typing[next++].second);
    }
    if (stop && run.session.now() >= stop->first) run.session.stop(stop->second);
    // Nobody types after the last key: the wait for one ends the run.
    if (!stop && next == typing.size() && run.session.now() > 45 * kSecond) {
      ADD_FAILURE() << "the run did not end";
      break;
    }
  }
  run.trace.close();
  return {run.traceText(), runFileOf(run.session)};
}

std::string replayTrace(const RunFile& file) {
  std::string error;
  const auto read = readRunFile(writeRunFile(file), error);
  EXPECT_TRUE(read) << error;
  HostOptions options;
  return freeRunTrace(sessionSettings(options, shippedRun().machine, read));
}

TEST(Session, PlayedRunReplaysToTheSameTrace) {
  struct Case {
    const char* name;
    std::vector<std::pair<Nanoseconds, machine::Keystroke>> typing;
    std::optional<std::pair<Nanoseconds, machine::HostQuit::Cause>> stop;
  };
  const std::vector<Case> cases = {
      {"KeysThenEnterAfterTheCredits",
       {{3 * kSecond, {'x', 45}}, {4 * kSecond, {'y', 21}}, {37 * kSecond, kEnter}},
       std::nullopt},
      {"EscapeDuringTheMelt", {{22 * kSecond, {27, 1}}}, std::nullopt},
      {"QuitKeyDuringTheSound", {}, std::pair{11 * kSecond, machine::HostQuit::Cause::quitKey}},
      {"WindowClosedAtTheCredits",
       {{5 * kSecond, {'a', 30}}},
       std::pair{36 * kSecond, machine::HostQuit::Cause::windowClosed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayedRun played = play(c.typing, c.stop);
    EXPECT_EQ(firstDifference(replayTrace(played.file), played.trace), "");
  }
}

TEST(Session, KeysTypedAfterASeekBackFormANewBranch) {
  // 'x' at 3 s, then at 10 s back to 2 s: the 'x' is forgotten with the
  // branch it was typed on, and the Enter typed later is the new branch's.
  const PlayedRun branched = play({{3 * kSecond, {'x', 45}}, {37 * kSecond, kEnter}}, std::nullopt,
                                  10 * kSecond, 2 * kSecond);
  EXPECT_EQ(firstDifference(replayTrace(branched.file), branched.trace), "");
  ASSERT_EQ(branched.file.keys.size(), 1u);
  EXPECT_EQ(branched.file.keys[0].key, kEnter);
  EXPECT_EQ(branched.trace.find("\"key\":[120]"), std::string::npos);
}

}  // namespace
}  // namespace morvo::host
