#include "machine/pic_8259.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

constexpr uint8_t kReadIrr = 0x0A;
constexpr uint8_t kReadIsr = 0x0B;
constexpr uint8_t kNonSpecificEoi = 0x20;

class Pic8259Test : public ::testing::Test {
 protected:
  uint8_t inService() {
    pic.writePort(0x20, kReadIsr);
    return pic.readPort(0x20);
  }
  uint8_t requests() {
    pic.writePort(0x20, kReadIrr);
    return pic.readPort(0x20);
  }

  Pic8259 pic;
};

TEST_F(Pic8259Test, RequestIsTakenAndStaysInServiceUntilTheEndOfInterrupt) {
  pic.raise(7);
  EXPECT_EQ(inService(), 0x80);
  EXPECT_EQ(requests(), 0x00);
  pic.lower(7);
  EXPECT_EQ(inService(), 0x80) << "lowering the line does not end the service";
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(inService(), 0x00);
}

TEST_F(Pic8259Test, LineInServiceHoldsBackItsNextRequest) {
  pic.raise(7);
  pic.lower(7);
  pic.raise(7);
  EXPECT_EQ(requests(), 0x80);
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(inService(), 0x80) << "the held request is taken after the EOI";
  EXPECT_EQ(requests(), 0x00);
}

TEST_F(Pic8259Test, RequestWithdrawnBeforeTheEoiIsNotTaken) {
  pic.raise(7);
  pic.lower(7);
  pic.raise(7);
  pic.lower(7);
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(inService(), 0x00);
  EXPECT_EQ(requests(), 0x00);
}

TEST_F(Pic8259Test, HigherPriorityNestsAndTheEoiEndsTheHighestFirst) {
  pic.raise(3);
  pic.raise(5);
  EXPECT_EQ(inService(), 0x08);
  EXPECT_EQ(requests(), 0x20);
  pic.raise(1);
  EXPECT_EQ(inService(), 0x0A);
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(inService(), 0x08);
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(inService(), 0x20) << "line 5 is taken once line 3 is done";
}

TEST_F(Pic8259Test, SpecificEoiEndsTheNamedLine) {
  pic.raise(2);
  pic.raise(1);
  pic.writePort(0x20, 0x62);
  EXPECT_EQ(inService(), 0x02);
}

TEST_F(Pic8259Test, MaskedLineWaitsUntilUnmasked) {
  pic.writePort(0x21, 0x80);
  EXPECT_EQ(pic.readPort(0x21), 0x80);
  pic.raise(7);
  EXPECT_EQ(inService(), 0x00);
  EXPECT_EQ(requests(), 0x80);
  pic.writePort(0x21, 0x00);
  EXPECT_EQ(inService(), 0x80);
}

TEST_F(Pic8259Test, StatusReadsTheRegisterLastSelected) {
  pic.raise(4);
  pic.writePort(0x21, 0x01);
  pic.raise(0);
  pic.writePort(0x20, kReadIsr);
  EXPECT_EQ(pic.readPort(0x20), 0x10);
  EXPECT_EQ(pic.readPort(0x20), 0x10) << "the selection stays";
  pic.writePort(0x20, kReadIrr);
  EXPECT_EQ(pic.readPort(0x20), 0x01);
}

TEST_F(Pic8259Test, InitialisationTakesItsWordsAndClearsTheState) {
  struct Case {
    uint8_t icw1;
    int words_after;  // ICW2, ICW3 if cascaded, ICW4 if asked for
  };
  for (const Case c : {Case{0x11, 3}, Case{0x13, 2}, Case{0x12, 1}}) {
    SCOPED_TRACE(c.icw1);
    Pic8259 fresh;
    fresh.writePort(0x21, 0xFF);
    fresh.raise(6);
    fresh.writePort(0x20, c.icw1);
    for (int i = 0; i < c.words_after; ++i) fresh.writePort(0x21, 0x55);
    EXPECT_EQ(fresh.readPort(0x21), 0x00) << "the words are no mask";
    fresh.writePort(0x21, 0xF0);
    EXPECT_EQ(fresh.readPort(0x21), 0xF0);
    fresh.writePort(0x20, kReadIrr);
    EXPECT_EQ(fresh.readPort(0x20), 0x00);
  }
}

TEST_F(Pic8259Test, LinesOutsideTheControllerAreIgnored) {
  pic.raise(8);
  pic.raise(-1);
  EXPECT_EQ(requests(), 0x00);
  EXPECT_EQ(inService(), 0x00);
}

TEST_F(Pic8259Test, StateShowsMaskRequestsAndLinesInService) {
  pic.writePort(0x21, 0x84);
  pic.raise(7);
  pic.raise(2);
  pic.raise(3);
  Pic8259::State state = pic.state();
  EXPECT_EQ(state.mask, 0x84);
  EXPECT_EQ(state.request, 0x84) << "masked lines wait";
  EXPECT_EQ(state.in_service, 0x08);
  pic.writePort(0x21, 0x00);
  state = pic.state();
  EXPECT_EQ(state.request, 0x80) << "line 7 waits behind line 3";
  EXPECT_EQ(state.in_service, 0x0C) << "line 2 nests above line 3";
  pic.writePort(0x20, kNonSpecificEoi);
  EXPECT_EQ(pic.state().in_service, 0x08);
}

}  // namespace
}  // namespace morvo::machine
