#include "platform/program.hpp"

#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "support/harness.hpp"

namespace morvo::platform {
namespace {

TEST(Program, EndProgramRestoresTheStartModeAndTracesTheEnd) {
  test::TestPc pc;
  const EndReason reason = pc.run([] {
    setMode(kMode13h);
    endProgram();
  });
  EXPECT_EQ(reason, EndReason::normal);
  EXPECT_EQ(pc.pc().vga().mode(), machine::VideoMode::text03);
  const auto modes = pc.trace.only("mode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[1].mode, 0x03);
  ASSERT_EQ(pc.trace.only("end").size(), 1u);
  EXPECT_EQ(pc.trace.only("end")[0].text, "normal");
}

TEST(Program, FailureMessageIsPrintedAtTheCursorAndReported) {
  test::TestPc pc;
  const EndReason reason = pc.run([] {
    setMode(kMode13h);
    placeCursor(18, 1);
    setTextColour(9);
    failProgram("Bad Wave File Format");
  });
  EXPECT_EQ(reason, EndReason::failure);
  EXPECT_EQ(pc.messages, std::vector<std::string>{"Bad Wave File Format"});
  const auto prints = pc.trace.only("print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].row, 18);
  EXPECT_EQ(prints[0].colour, 9);
  EXPECT_TRUE(prints[0].line_end);
}

TEST(Program, RunTimeErrorReport) {
  struct Case {
    bool stdin_redirected;
    bool key_scripted;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    test::TestPc pc;
    pc.dir.write("input", "k");
    if (c.key_scripted) pc.config.keys = {{2'000'000'000, {'k', 0}}};
    pc.build();
    if (c.stdin_redirected) pc.pc().standardInput().redirectFrom((pc.dir / "input").string());
    const EndReason reason = pc.run([] {
      setMode(kMode13h);
      setTextColour(300);
    });
    EXPECT_EQ(reason, EndReason::error);
    ASSERT_EQ(pc.messages.size(), 1u);
    EXPECT_EQ(pc.messages[0], "Illegal function call in module MORVO    at address 1000:0000");
    bool asked_for_key = false;
    for (const auto& p : pc.trace.only("print")) {
      if (p.text == "Hit any key to return to system") asked_for_key = true;
    }
    EXPECT_EQ(asked_for_key, !c.stdin_redirected);
    // The scripted key ends the wait; nothing else does.
    EXPECT_EQ(pc.trace.only("key").size(), c.key_scripted ? 1u : 0u);
    EXPECT_EQ(pc.trace.only("end").back().text, "error");
    EXPECT_EQ(pc.pc().vga().mode(), machine::VideoMode::text03);
  }
}

// A person who closes the window while the report waits for a key. A closed
// window throws once; reaching it again afterwards would be a fault.
struct ClosingWindow : machine::Frontend {
  bool closing = false;
  machine::HostQuit::Cause cause = machine::HostQuit::Cause::windowClosed;
  int quits = 0;
  int ends = 0;
  void refresh(machine::Machine&) override {
    if (closing) {
      ++quits;
      throw machine::HostQuit{cause};
    }
  }
  void beforeEnd(machine::Machine&) override { ++ends; }
  bool personAtKeyboard() const override { return true; }
};

TEST(Program, AWindowClosedDuringTheReportEndsTheRunWithTheErrorsReason) {
  test::TestPc pc;
  pc.build();
  ClosingWindow window;
  pc.pc().setFrontend(&window);
  const EndReason reason = pc.run([&] {
    setMode(kMode13h);
    EXPECT_EQ(endingUnderway(), EndReason::normal);
    window.closing = true;
    setTextColour(300);
  });
  EXPECT_EQ(reason, EndReason::error);
  EXPECT_EQ(window.quits, 1);
  EXPECT_EQ(window.ends, 1);  // the capture's last frame
  EXPECT_EQ(pc.messages.size(), 1u);
  EXPECT_EQ(pc.trace.only("end").back().text, "error");
  // Nobody sees the screen any more: the display is left as it was.
  EXPECT_EQ(pc.trace.only("mode").size(), 1u);
  pc.pc().setFrontend(nullptr);
}

// A signal or a lost display is said as what it is, even while a report
// is on its way out; only a closed window reads as the person's Escape.
TEST(Program, AHostStopEndsTheRunWithItsCause) {
  using Cause = machine::HostQuit::Cause;
  struct Case {
    Cause cause;
    bool during_report;
    EndReason reason;
    const char* name;
  };
  const Case cases[] = {
      {Cause::windowClosed, false, EndReason::escape, "escape"},
      {Cause::signal, false, EndReason::signal, "signal"},
      {Cause::signal, true, EndReason::signal, "signal"},
      {Cause::displayLost, false, EndReason::displayLost, "signal"},
      {Cause::displayLost, true, EndReason::displayLost, "signal"},
  };
  for (const Case& c : cases) {
    test::TestPc pc;
    pc.build();
    ClosingWindow window;
    window.cause = c.cause;
    pc.pc().setFrontend(&window);
    const EndReason reason = pc.run([&] {
      setMode(kMode13h);
      window.closing = true;
      if (c.during_report) setTextColour(300);
      for (;;) pollKey();
    });
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(window.quits, 1) << c.name;
    EXPECT_EQ(window.ends, 1) << c.name;
    EXPECT_EQ(pc.trace.only("end").back().text, c.name);
    pc.pc().setFrontend(nullptr);
  }
}

TEST(Program, AWindowClosedDuringTheRunEndsItAsEscapeDoes) {
  test::TestPc pc;
  pc.build();
  ClosingWindow window;
  pc.pc().setFrontend(&window);
  const EndReason reason = pc.run([&] {
    setMode(kMode13h);
    window.closing = true;
    for (;;) pollKey();
  });
  EXPECT_EQ(reason, EndReason::escape);
  EXPECT_EQ(window.quits, 1);
  EXPECT_EQ(pc.trace.only("end").back().text, "escape");
  pc.pc().setFrontend(nullptr);
}

TEST(Input, KeysComeOldestFirstAsOneOrTwoCharacters) {
  test::TestPc pc;
  pc.build();
  pc.pc().keyboard().type({0, 59});
  pc.pc().keyboard().type({27, 1});
  EXPECT_EQ(pollKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(pollKey(), std::string(1, 27));
  EXPECT_EQ(pollKey(), "");
  EXPECT_EQ(pc.trace.only("key").size(), 2u);
  EXPECT_EQ(pc.trace.only("key")[0].codes, (std::vector<uint8_t>{0, 59}));
}

TEST(Input, WaitKeyTakesOneCharacterAndLeavesTheScanCode) {
  test::TestPc pc;
  pc.build();
  pc.pc().keyboard().type({0, 59});
  pc.pc().keyboard().type({0, 60});
  EXPECT_EQ(waitKey(), std::string(1, '\0'));
  EXPECT_EQ(pollKey(), "\x3B");
  EXPECT_EQ(waitKey(), std::string(1, '\0'));
  EXPECT_EQ(waitKey(), "\x3C");
  EXPECT_EQ(pollKey(), "");
  const auto keys = pc.trace.only("key");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].codes, std::vector<uint8_t>{0});
  EXPECT_EQ(keys[1].codes, std::vector<uint8_t>{59});
  EXPECT_EQ(keys[2].codes, std::vector<uint8_t>{0});
  EXPECT_EQ(keys[3].codes, std::vector<uint8_t>{60});
}

TEST(Input, WaitKeyWaitsForAScriptedKeyAndEndsWhenNoneCanCome) {
  test::TestPc pc;
  pc.config.keys = {{3'000'000'000, {'q', 0}}};
  std::string got;
  const EndReason reason = pc.run([&] {
    got = waitKey();
    waitKey();
  });
  EXPECT_EQ(got, "q");
  EXPECT_GE(pc.pc().now(), 3'000'000'000);
  EXPECT_EQ(reason, EndReason::eof);
}

TEST(Input, RedirectedStandardInputGivesBytesThenEnds) {
  test::TestPc pc;
  pc.dir.write("in", "ab");
  pc.build();
  ASSERT_TRUE(pc.pc().standardInput().redirectFrom((pc.dir / "in").string()));
  pc.pc().keyboard().type({'z', 0});
  std::vector<std::string> keys;
  const EndReason reason = pc.run([&] {
    for (;;) keys.push_back(pollKey());
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reason, EndReason::eof);
}

TEST(Clock, TimeOfDayStepsOncePerTickAndWrapsAtMidnight) {
  test::TestPc pc;
  pc.config.start_seconds = 86399.5;
  pc.build();
  float previous = timeOfDay();
  EXPECT_GT(previous, 86399.0f);
  bool wrapped = false;
  while (pc.pc().now() < 1'000'000'000) {
    const float now = timeOfDay();
    if (now < previous) {
      wrapped = true;
      EXPECT_LT(now, 0.1f);
    } else if (now != previous) {
      // Readings near midnight are single-precision values 1/128 s apart.
      EXPECT_NEAR(now - previous, 0.055, 0.015);
    }
    previous = now;
  }
  EXPECT_TRUE(wrapped);
}

}  // namespace
}  // namespace morvo::platform
