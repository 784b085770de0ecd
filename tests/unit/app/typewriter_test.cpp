#include "app/typewriter.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "support/harness.hpp"

namespace morvo::app {
namespace {

using Print = std::pair<int, std::string>;  // colour, text

struct TypedLine {
  std::vector<Print> prints;
  uint32_t ticks = 0;  // clock ticks from the start to the closing print
};

TypedLine type(const TextLine& line) {
  test::TestPc pc;
  pc.run([&] {
    platform::setMode(platform::kMode13h);
    typeText(line);
  });
  TypedLine typed;
  const machine::Nanoseconds start = pc.trace.only("mode")[0].t;
  machine::Nanoseconds last = 0;
  for (const auto& p : pc.trace.only("print")) {
    typed.prints.emplace_back(p.colour, p.text);
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.col, 5);
    EXPECT_TRUE(p.line_end);
    last = p.t;
  }
  typed.ticks = pc.pc().clock().ticksAt(last) - pc.pc().clock().ticksAt(start);
  return typed;
}

TEST(TypeText, TrailOfThreeColoursStepByStep) {
  struct Case {
    std::string text;
    std::vector<Print> prints;
  };
  const Case cases[] = {
      {"", {{3, ""}}},
      {"a", {{1, "a"}, {3, "a"}}},
      {"ab", {{1, "a"}, {1, "ab"}, {2, "a"}, {3, "ab"}}},
      {"abc", {{1, "a"}, {1, "ab"}, {2, "a"}, {1, "abc"}, {2, "ab"}, {3, "a"}, {3, "abc"}}},
  };
  for (const Case& c : cases) {
    const TypedLine typed = type({c.text, 5, 3, 0.01f, 1, 2, 3});
    EXPECT_EQ(typed.prints, c.prints) << '"' << c.text << '"';
    // n + 2 steps, each waiting for the next clock tick.
    EXPECT_EQ(typed.ticks, c.text.size() + 2) << '"' << c.text << '"';
  }
}

TEST(TypeText, LongLineTakesOneTickPerStep) {
  const std::string text = " little known to the average man";
  const TypedLine typed = type({text, 5, 3, 0.01f, 8, 15, 7});
  EXPECT_EQ(typed.ticks, text.size() + 2);
  EXPECT_EQ(typed.prints.size(), 3 * text.size() - 3 + 1);
  EXPECT_EQ(typed.prints.back(), (Print{7, text}));
}

TEST(TypeText, LeavesTheFinalColourAndTheCursorBelowTheLine) {
  test::TestPc pc;
  int row = 0, column = 0, colour = 0;
  pc.run([&] {
    platform::setMode(platform::kMode13h);
    typeText({" as batman", 14, 11, 0.01f, 7, 2, 10});
    const machine::Vga& vga = pc.pc().vga();
    row = vga.cursor_row;
    column = vga.cursor_column;
    colour = vga.text_colour;
  });
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(colour, 10);
}

TEST(TypeText, FractionalPlacesRoundHalfToEven) {
  test::TestPc pc;
  pc.run([] {
    platform::setMode(platform::kMode13h);
    typeText({"x", 2.5f, 3.5f, 0.01f, 1, 2, 3});
  });
  const auto prints = pc.trace.only("print");
  EXPECT_EQ(prints.back().row, 4);
  EXPECT_EQ(prints.back().col, 2);
}

}  // namespace
}  // namespace morvo::app
