#include "sound/blaster_settings.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "sound/sound_state.hpp"
#include "sound_fixture.hpp"

namespace morvo::sound {
namespace {

using test::PrintTo;

constexpr int16_t kUnchanged = 77;

struct Row {
  const char* name;
  std::optional<std::string> blaster;  // nullopt: not set at all
  int16_t result;
  int16_t dmaChannel;
};

class BlasterSettingsRow : public ::testing::TestWithParam<Row> {};

TEST_P(BlasterSettingsRow, GivesItsResultAndChannel) {
  const Row& row = GetParam();
  test::SoundPc pc(row.blaster ? std::vector<std::string>{"PATH=C:\\DOS", "BLASTER=" + *row.blaster}
                               : std::vector<std::string>{"PATH=C:\\DOS"});
  int16_t result = 0;
  int16_t channel = 0;
  EXPECT_EQ(pc.run([&] {
    soundState.blaster.dmaChannel = kUnchanged;
    result = readBlasterSettings();
    channel = soundState.blaster.dmaChannel;
  }),
            platform::EndReason::normal);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(channel, row.dmaChannel);
  EXPECT_TRUE(pc.log.accesses.empty()) << "nothing is probed on the card";
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, BlasterSettingsRow,
    ::testing::Values(
        Row{"Unset", std::nullopt, 0, kUnchanged}, Row{"Empty", "", 0, kUnchanged},
        Row{"Usual", "A220 I5 D1 T4", 544, 1}, Row{"LowerCase", "a220 i5 d1 t4", 544, 1},
        Row{"SixteenBitCard", "A220 I5 D1 H5 P330 T6", 544, 1},
        Row{"TwoDigitPort", "A22 I5 D1", 34, 1}, Row{"BlankAfterA", "A 220 D1", 0, kUnchanged},
        Row{"NoChannel", "A220 I5", 544, 0}, Row{"ChannelAboveSeven", "A220 D9", -2, 9},
        Row{"NegativeChannel", "A220 D-1", -2, -1}, Row{"PortCBIsNone", "ACB D1", -1, kUnchanged},
        Row{"PortZero", "A000 D1", 0, kUnchanged}, Row{"NoPort", "I5 D1 T4", 0, kUnchanged},
        Row{"NoPortReadsTheStart", "D1 I5", 209, 1},
        Row{"PortLetterLast", "I5 D1 A", 0, kUnchanged},
        // Past the table: three digits at most, blanks inside the
        // decimal channel, the first of each letter.
        Row{"FourDigitPort", "A2201 D1", 0x220, 1}, Row{"BlankInChannel", "A220 D 7", 544, 7},
        Row{"HalfRoundsUpToEven", "A220 D7.5", -2, 8},
        Row{"HalfRoundsDownToEven", "A220 D6.5", 544, 6}),
    test::caseName<Row>);

TEST(BlasterSettings, OtherNamesAndCaseDoNotCount) {
  for (const char* entry : {"blaster=A220 D1", "BLASTERX=A220 D1", "XBLASTER=A220 D1"}) {
    test::SoundPc pc({entry});
    int16_t result = -9;
    pc.run([&] { result = readBlasterSettings(); });
    EXPECT_EQ(result, 0) << entry;
  }
}

TEST(BlasterSettings, ChannelTooBigForSixteenBitsIsAnOverflow) {
  // A second "D" after the channel reads as the exponent of its number.
  for (const char* value : {"A220 D99999", "A220 D-32769", "A220 D1E10", "A220 D1 D5"}) {
    test::SoundPc pc({std::string("BLASTER=") + value});
    EXPECT_EQ(pc.run([] { readBlasterSettings(); }), platform::EndReason::error) << value;
    ASSERT_FALSE(pc.pc.messages.empty());
    EXPECT_NE(pc.pc.messages.front().find("Overflow"), std::string::npos) << value;
  }
}

}  // namespace
}  // namespace morvo::sound
