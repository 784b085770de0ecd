#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/program.hpp"
#include "platform/strings.hpp"
#include "support/harness.hpp"
#include "unit/platform/raised_error.hpp"

namespace morvo::platform {
namespace {

using test::raisedError;

TEST(Environment, ValueOfTheFirstEntryWithExactlyThatName) {
  test::TestPc pc;
  pc.config.environment = {
      "PATH=C:\\DOS", "BLASTER=A220 I7 D1", "blaster=A240", "BLASTER=A260", "EMPTY=", "EQ=a=b",
      "NOEQUALS"};
  pc.build();
  struct Case {
    std::string name, value;
  };
  const Case cases[] = {
      {"BLASTER", "A220 I7 D1"}, {"blaster", "A240"}, {"Blaster", ""}, {"BLAST", ""},
      {"BLASTERX", ""},          {"EMPTY", ""},       {"EQ", "a=b"},   {"NOEQUALS", ""},
      {"MISSING", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(environmentValue(c.name), c.value) << c.name;
}

TEST(Environment, NamesThatCannotBeNamesAreIllegal) {
  test::TestPc pc;
  pc.config.environment = {"A B=1", "A=B=2", "A\tB=3", "A\nB=4", "A\rB=5"};
  pc.build();
  for (const std::string name :
       {"", " ", "A B", "A=B", "=", "BLASTER ", "A\tB", "A\nB", "A\rB", "\t", "BLASTER\r"}) {
    EXPECT_EQ(raisedError([&] { environmentValue(name); }), errors::kIllegalFunctionCall)
        << '"' << name << '"';
  }
}

// The DMA controller reads the bytes at segment x 16 + offset while the
// transfer runs, in one 64 KB page as an 8-bit channel requires.
TEST(Environment, StringAddressPutsTheBytesInEmulatedMemory) {
  test::TestPc pc;
  machine::Machine& m = pc.build();
  for (const std::size_t length : {std::size_t{1}, std::size_t{7053}, kMaxStringLength}) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>(i * 13 + length);
    const StringAddress at = stringAddress(s);
    EXPECT_EQ(at.segment, kDataSegment);
    const uint32_t physical = at.segment * 16u + at.offset;
    EXPECT_LE((physical & 0xFFFFu) + length, 0x10000u) << length;
    for (std::size_t i = 0; i < length; ++i) {
      ASSERT_EQ(m.memory().read8(static_cast<uint32_t>(physical + i)), static_cast<uint8_t>(s[i]))
          << "byte " << i << " of " << length;
    }
  }
  const StringAddress empty = stringAddress("");
  EXPECT_EQ(empty.segment, kDataSegment);
}

TEST(Environment, StringAddressRefusesAStringLongerThanAnyTheProgramHas) {
  test::TestPc pc;
  pc.build();
  EXPECT_EQ(raisedError([] { stringAddress(std::string(kMaxStringLength + 1, 'x')); }),
            errors::kIllegalFunctionCall);
}

}  // namespace
}  // namespace morvo::platform
