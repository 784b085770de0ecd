#include "machine/machine.hpp"

#include <gtest/gtest.h>

namespace morvo::machine {
namespace {

struct CountingFrontend : Frontend {
  int refreshes = 0;
  void refresh(Machine&) override { ++refreshes; }
};

TEST(Machine, RefreshesAtTheModesRate) {
  for (auto [mode, hz] : {std::pair{VideoMode::graphics13, 70}, {VideoMode::graphics12, 60}}) {
    Machine pc(MachineConfig{});
    pc.vga().setMode(mode);
    CountingFrontend frontend;
    pc.setFrontend(&frontend);
    const Nanoseconds start = pc.now();
    while (pc.now() - start < kNanosecondsPerSecond) pc.charge(10'000);
    EXPECT_NEAR(frontend.refreshes, hz, 1);
  }
}

TEST(Machine, ScriptedKeysArriveAtTheirTime) {
  MachineConfig config;
  config.keys = {{kNanosecondsPerSecond / 2, {'x', 0}}};
  Machine pc(config);
  EXPECT_TRUE(pc.keyMayArrive());
  while (pc.now() < kNanosecondsPerSecond / 2 - 1000) pc.charge(1000);
  EXPECT_TRUE(pc.keyboard().empty());
  pc.charge(1000);
  EXPECT_EQ(pc.keyboard().takeKey(), std::vector<uint8_t>{'x'});
  EXPECT_FALSE(pc.keyMayArrive());
}

TEST(Machine, UnclaimedPortsFloatHigh) {
  Machine pc(MachineConfig{.sound_card = false});
  EXPECT_EQ(pc.ports().read(0x300), 0xFF);
  pc.ports().write(0x300, 1);
}

TEST(DosEnvironment, AddsTheCardsBlasterOnlyWhenTheHostHasNone) {
  char path[] = "PATH=/bin";
  char empty_blaster[] = "BLASTER=";
  char* without[] = {path, nullptr};
  char* with_empty[] = {path, empty_blaster, nullptr};
  EXPECT_EQ(DosEnvironment::fromHost(without, "A220 I7 D1 H5 T6").value("BLASTER"),
            "A220 I7 D1 H5 T6");
  EXPECT_EQ(DosEnvironment::fromHost(with_empty, "A220 I7 D1 H5 T6").value("BLASTER"), "");
  EXPECT_FALSE(DosEnvironment::fromHost(without, "").value("BLASTER").has_value());
  EXPECT_FALSE(DosEnvironment::fromHost(without, "x").value("blaster").has_value());
}

}  // namespace
}  // namespace morvo::machine
