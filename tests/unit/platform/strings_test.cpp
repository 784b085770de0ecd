#include "platform/strings.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "platform/program.hpp"
#include "support/harness.hpp"
#include "unit/platform/raised_error.hpp"

namespace morvo::platform {
namespace {

using test::raisedError;

class Strings : public ::testing::Test {
 protected:
  void SetUp() override { pc.build(); }
  test::TestPc pc;
};

TEST_F(Strings, PartsAreCutAtTheEnds) {
  struct Case {
    const char* what;
    std::function<std::string()> part;
    std::string expected;
  };
  const std::string s = "abc";
  const Case cases[] = {
      {"left 0", [&] { return leftPart(s, 0); }, ""},
      {"left 2", [&] { return leftPart(s, 2); }, "ab"},
      {"left 3", [&] { return leftPart(s, 3); }, "abc"},
      {"left past", [&] { return leftPart(s, INT16_MAX); }, "abc"},
      {"right 0", [&] { return rightPart(s, 0); }, ""},
      {"right 2", [&] { return rightPart(s, 2); }, "bc"},
      {"right past", [&] { return rightPart(s, 4); }, "abc"},
      {"middle 1,1", [&] { return middle(s, 1, 1); }, "a"},
      {"middle 2,5", [&] { return middle(s, 2, 5); }, "bc"},
      {"middle 3,1", [&] { return middle(s, 3, 1); }, "c"},
      {"middle 2,0", [&] { return middle(s, 2, 0); }, ""},
      {"middle from 4", [&] { return middle(s, 4, 1); }, ""},
      {"middle far", [&] { return middle(s, INT16_MAX, INT16_MAX); }, ""},
      {"middle of empty", [] { return middle("", 1, 1); }, ""},
      {"left of empty", [] { return leftPart("", 1); }, ""},
      {"right of empty", [] { return rightPart("", 1); }, ""},
      {"blanks 0", [] { return blanks(0); }, ""},
      {"blanks 3", [] { return blanks(3); }, "   "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.part(), c.expected) << c.what;
}

TEST_F(Strings, IllegalArgumentsAreIllegalFunctionCalls) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const std::string s = "abc";
  const Case cases[] = {
      {"left -1", [&] { leftPart(s, -1); }},
      {"right -1", [&] { rightPart(s, -1); }},
      {"middle from 0", [&] { middle(s, 0, 1); }},
      {"middle from -1", [&] { middle(s, -1, 1); }},
      {"middle count -1", [&] { middle(s, 1, -1); }},
      {"middle past the end, count -1", [&] { middle(s, 9, -1); }},
      {"blanks -1", [] { blanks(-1); }},
      {"blanks min", [] { blanks(INT16_MIN); }},
      {"code of empty", [] { codeOf(""); }},
      {"character -1", [] { characterFrom(-1); }},
      {"character 256", [] { characterFrom(256); }},
      {"too long", [] { concatenate(std::string(32767, 'x'), "y"); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedError(c.call), errors::kIllegalFunctionCall) << c.what;
  }
}

TEST_F(Strings, ConcatenateUpToTheLongestString) {
  EXPECT_EQ(concatenate("ab", "cd"), "abcd");
  EXPECT_EQ(concatenate("", ""), "");
  const std::string longest = concatenate(std::string(32766, 'x'), "y");
  EXPECT_EQ(lengthOf(longest), 32767);
  EXPECT_EQ(longest.back(), 'y');
}

TEST_F(Strings, CodesAndCharactersCoverAllBytes) {
  for (int n = 0; n <= 255; ++n) {
    const std::string c = characterFrom(static_cast<int16_t>(n));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(codeOf(c), n);
  }
  EXPECT_EQ(codeOf("AB"), 65);
  EXPECT_EQ(lengthOf(std::string("a\0b", 3)), 3);
}

TEST_F(Strings, UpperCaseChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCase("a220 i5 d1 Tz"), "A220 I5 D1 TZ");
  // Neighbours of the letters and bytes of the upper half stay.
  EXPECT_EQ(upperCase("`{@[\x84\xE1\xFF"), "`{@[\x84\xE1\xFF");
  EXPECT_EQ(upperCase(""), "");
}

TEST_F(Strings, SearchGivesTheFirstPosition) {
  struct Case {
    std::string s, t;
    int16_t position;
  };
  const Case cases[] = {
      {"A220 I5 D1", "A", 1}, {"A220 I5 D1", "D", 9}, {"I5 D1 A", "A", 7},
      {"ABAB", "AB", 1},      {"XABAB", "BA", 3},     {"abc", "abcd", 0},
      {"abc", "x", 0},        {"abc", "", 1},         {"", "", 0},
      {"", "a", 0},           {"aA", "A", 2},         {std::string("\0z", 2), "z", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search(c.s, c.t), c.position) << '"' << c.s << "\" for \"" << c.t << '"';
  }
}

TEST_F(Strings, CompareOrdersByUnsignedBytesThenLength) {
  struct Case {
    std::string s, t;
    int order;  // -1, 0, 1
  };
  const Case cases[] = {
      {"RIFF", "RIFF", 0},
      {"", "", 0},
      {"WAVE", "WAVF", -1},
      {"b", "a", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"", "a", -1},
      {"\x80", "a", 1},
      {"a", "\xFF", -1},
      {"A", "a", -1},
      {std::string("a\0", 2), "a", 1},
  };
  for (const Case& c : cases) {
    const int got = compare(c.s, c.t);
    EXPECT_EQ((got > 0) - (got < 0), c.order) << '"' << c.s << "\" vs \"" << c.t << '"';
  }
}

}  // namespace
}  // namespace morvo::platform
