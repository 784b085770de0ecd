#include "machine/dma_8237.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvo::machine {
namespace {

// One channel's registers, as the AT decodes them.
struct ChannelPorts {
  int channel = 0;
  uint16_t page = 0;
  uint16_t address = 0;
  uint16_t count = 0;
  uint16_t mask = 0;
  uint16_t mode = 0;
  uint16_t clear_flip_flop = 0;
  uint16_t status = 0;
};

constexpr ChannelPorts kChannels[] = {
    {0, 0x87, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x08}, {1, 0x83, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x08},
    {2, 0x81, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x08}, {3, 0x82, 0x06, 0x07, 0x0A, 0x0B, 0x0C, 0x08},
    {4, 0x8F, 0xC0, 0xC2, 0xD4, 0xD6, 0xD8, 0xD0}, {5, 0x8B, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 0xD0},
    {6, 0x89, 0xC8, 0xCA, 0xD4, 0xD6, 0xD8, 0xD0}, {7, 0x8A, 0xCC, 0xCE, 0xD4, 0xD6, 0xD8, 0xD0},
};

constexpr uint8_t kSingleRead = 0x48;

class Dma8237Test : public ::testing::Test {
 protected:
  // Programs a channel the way a driver does: mask, flip-flop, mode,
  // address, page, count, unmask.
  void program(const ChannelPorts& p, uint16_t address, uint8_t page, uint16_t count,
               uint8_t mode_bits = kSingleRead) {
    const auto k = static_cast<uint8_t>(p.channel % 4);
    dma.writePort(p.mask, k | 4);
    dma.writePort(p.clear_flip_flop, 0);
    dma.writePort(p.mode, mode_bits | k);
    dma.writePort(p.address, static_cast<uint8_t>(address & 0xFF));
    dma.writePort(p.address, static_cast<uint8_t>(address >> 8));
    dma.writePort(p.page, page);
    dma.writePort(p.count, static_cast<uint8_t>(count & 0xFF));
    dma.writePort(p.count, static_cast<uint8_t>(count >> 8));
    dma.writePort(p.mask, k);
  }

  // Every byte the channel hands out until it stops serving.
  std::vector<uint8_t> drain(int channel, int limit = 100000) {
    std::vector<uint8_t> out;
    for (int i = 0; i < limit; ++i) {
      const Dma8237::Cycle cycle = dma.transferToDevice(channel);
      if (cycle.count == 0) break;
      out.insert(out.end(), cycle.bytes.begin(),
                 cycle.bytes.begin() + static_cast<std::ptrdiff_t>(cycle.count));
    }
    return out;
  }

  void fill(uint32_t address, std::vector<uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      memory.write8(address + static_cast<uint32_t>(i), bytes[i]);
    }
  }

  Memory memory;
  Dma8237 dma{memory};
};

TEST_F(Dma8237Test, EveryChannelMovesItsBlockAndReportsTheTerminalCount) {
  for (const ChannelPorts& p : kChannels) {
    SCOPED_TRACE(p.channel);
    const bool words = p.channel >= 4;
    // Byte channels address bytes; word channels address words, with page
    // bit 0 ignored.
    const uint32_t physical = words ? 0x20000 + 2 * 0x0100 : 0x20100;
    fill(physical, {1, 2, 3, 4, 5, 6, 7, 8});
    program(p, 0x0100, 0x02, 3);
    const uint8_t bit = static_cast<uint8_t>(1u << (p.channel % 4));

    for (int unit = 0; unit < 3; ++unit) {
      ASSERT_EQ(dma.transferToDevice(p.channel).count, words ? 2 : 1);
      EXPECT_EQ(dma.readPort(p.status) & bit, 0) << "before the last unit";
    }
    const Dma8237::Cycle last = dma.transferToDevice(p.channel);
    EXPECT_EQ(last.bytes[0], words ? 7 : 4);
    EXPECT_EQ(dma.readPort(p.status) & bit, bit);
    EXPECT_EQ(dma.readPort(p.status) & bit, 0) << "reading the status clears it";
    EXPECT_EQ(dma.transferToDevice(p.channel).count, 0) << "masked after the terminal count";
  }
}

TEST_F(Dma8237Test, BytesComeFromThePageAndAddressInOrder) {
  fill(0x29000, {0x10, 0x20, 0x30});
  program(kChannels[1], 0x9000, 0x02, 2);
  EXPECT_EQ(drain(1), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
}

TEST_F(Dma8237Test, WordChannelIgnoresPageBitZero) {
  fill(0x20000 + 2 * 0x0010, {0xA1, 0xA2, 0xB1, 0xB2});
  program(kChannels[5], 0x0010, 0x03, 1);
  EXPECT_EQ(drain(5), (std::vector<uint8_t>{0xA1, 0xA2, 0xB1, 0xB2}));
}

TEST_F(Dma8237Test, AddressWrapsInsideItsPage) {
  memory.write8(0x2FFFF, 0x11);
  memory.write8(0x20000, 0x22);
  memory.write8(0x30000, 0x99);
  program(kChannels[1], 0xFFFF, 0x02, 1);
  EXPECT_EQ(drain(1), (std::vector<uint8_t>{0x11, 0x22}));
}

TEST_F(Dma8237Test, DecrementModeWalksDown) {
  fill(0x20010, {1, 2, 3});
  program(kChannels[1], 0x0012, 0x02, 2, kSingleRead | 0x20);
  EXPECT_EQ(drain(1), (std::vector<uint8_t>{3, 2, 1}));
}

TEST_F(Dma8237Test, AutoInitialisationReloadsAndStaysUnmasked) {
  fill(0x20000, {5, 6});
  program(kChannels[1], 0x0000, 0x02, 1, kSingleRead | 0x10);
  EXPECT_EQ(drain(1, 5), (std::vector<uint8_t>{5, 6, 5, 6, 5}));
  EXPECT_EQ(dma.readPort(0x08) & 0x02, 0x02);
}

TEST_F(Dma8237Test, ServesOnlyAnUnmaskedReadTransferOnAnEnabledController) {
  struct Case {
    const char* name;
    uint8_t mode;
    void (*after)(Dma8237&);
  };
  const Case cases[] = {
      {"write transfer", 0x44, [](Dma8237&) {}},
      {"verify transfer", 0x40, [](Dma8237&) {}},
      {"masked again", kSingleRead, [](Dma8237& d) { d.writePort(0x0A, 0x05); }},
      {"all masked", kSingleRead, [](Dma8237& d) { d.writePort(0x0F, 0x0F); }},
      {"master clear", kSingleRead, [](Dma8237& d) { d.writePort(0x0D, 0); }},
      {"controller disabled", kSingleRead, [](Dma8237& d) { d.writePort(0x08, 0x04); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dma.writePort(0x0D, 0);
    program(kChannels[1], 0, 0x02, 4, c.mode);
    c.after(dma);
    EXPECT_EQ(dma.transferToDevice(1).count, 0);
  }
  Dma8237 untouched{memory};
  EXPECT_EQ(untouched.transferToDevice(1).count, 0) << "channels start masked";
  EXPECT_EQ(dma.transferToDevice(-1).count, 0);
  EXPECT_EQ(dma.transferToDevice(8).count, 0);
}

TEST_F(Dma8237Test, ClearAllMasksUnmasksEveryChannel) {
  program(kChannels[2], 0, 0x02, 0);
  dma.writePort(0x0F, 0x0F);
  dma.writePort(0x0E, 0);
  EXPECT_EQ(dma.transferToDevice(2).count, 1);
}

TEST_F(Dma8237Test, RegistersReadBackThroughTheFlipFlop) {
  program(kChannels[3], 0x1234, 0x05, 0xBEEF);
  dma.writePort(0x0C, 0);
  EXPECT_EQ(dma.readPort(0x06), 0x34);
  EXPECT_EQ(dma.readPort(0x06), 0x12);
  EXPECT_EQ(dma.readPort(0x07), 0xEF);
  EXPECT_EQ(dma.readPort(0x07), 0xBE);
  EXPECT_EQ(dma.readPort(0x82), 0x05);

  dma.transferToDevice(3);
  dma.writePort(0x0C, 0);
  EXPECT_EQ(dma.readPort(0x06), 0x35) << "the current address moved on";
  dma.readPort(0x06);
  EXPECT_EQ(dma.readPort(0x07), 0xEE) << "the current count went down";

  // One access flips the pointer for the next, whichever register it was.
  dma.writePort(0x0C, 0);
  dma.writePort(0x06, 0x77);
  EXPECT_EQ(dma.readPort(0x06), 0x12);
  EXPECT_EQ(dma.readPort(0x06), 0x77);
}

TEST_F(Dma8237Test, ControllersKeepTheirStatusApart) {
  program(kChannels[1], 0, 0x02, 0);
  program(kChannels[5], 0, 0x02, 0);
  dma.transferToDevice(1);
  EXPECT_EQ(dma.readPort(0xD0), 0x00);
  EXPECT_EQ(dma.readPort(0x08), 0x02);
  dma.transferToDevice(5);
  EXPECT_EQ(dma.readPort(0xD0), 0x02);
}

// The view follows a block from its programming to its terminal count on
// every channel: the registers as written, the current ones as they move,
// the mask and the status bit as the controller sets and clears them.
TEST_F(Dma8237Test, StateFollowsABlockToItsTerminalCount) {
  for (const ChannelPorts& p : kChannels) {
    SCOPED_TRACE(p.channel);
    const auto at = [&] { return dma.state().channels[static_cast<std::size_t>(p.channel)]; };
    const uint8_t mode = kSingleRead | static_cast<uint8_t>(p.channel % 4);
    program(p, 0x1230, 0x05, 2);
    Dma8237::ChannelState ch = at();
    EXPECT_EQ(ch.page, 0x05);
    EXPECT_EQ(ch.address, 0x1230);
    EXPECT_EQ(ch.base_address, 0x1230);
    EXPECT_EQ(ch.count, 2);
    EXPECT_EQ(ch.base_count, 2);
    EXPECT_EQ(ch.mode, mode);
    EXPECT_FALSE(ch.masked);
    EXPECT_FALSE(ch.terminal_count);
    EXPECT_TRUE(ch.enabled);

    dma.transferToDevice(p.channel);
    ch = at();
    EXPECT_EQ(ch.address, 0x1231);
    EXPECT_EQ(ch.count, 1);
    EXPECT_EQ(ch.base_count, 2);

    drain(p.channel);
    ch = at();
    EXPECT_TRUE(ch.masked);
    EXPECT_TRUE(ch.terminal_count);
    dma.readPort(p.status);
    EXPECT_FALSE(at().terminal_count) << "the status read clears it";
  }
  dma.writePort(0x08, 0x04);
  EXPECT_FALSE(dma.state().channels[1].enabled);
  EXPECT_TRUE(dma.state().channels[5].enabled) << "the other controller stays on";
}

}  // namespace
}  // namespace morvo::machine
