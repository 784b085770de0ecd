#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "machine/trace_sink.hpp"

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

// Takes every write to the ports it claims and answers their reads with the
// last value written there.
struct LatchDevice : PortDevice {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  uint8_t readPort(uint16_t port) override {
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
      if (w->first == port) return w->second;
    }
    return 0;
  }
  void writePort(uint16_t port, uint8_t value) override { writes.emplace_back(port, value); }
};

struct PortTrace : TraceSink {
  std::vector<std::pair<char, uint16_t>> accesses;
  void out(Nanoseconds, uint16_t port, uint8_t) override { accesses.emplace_back('o', port); }
  void in(Nanoseconds, uint16_t port, uint8_t) override { accesses.emplace_back('i', port); }
};

// A write to a port no device claims reaches no device, not even the one
// next to it, and reading it back still floats high; every access is
// traced all the same.
TEST(Machine, WritesToUnclaimedPortsGoNowhereAndTheirReadsFloatHigh) {
  Machine pc(MachineConfig{.sound_card = false});
  LatchDevice device;
  pc.ports().claim(0x300, 0x30F, &device);
  PortTrace trace;
  pc.setTrace(&trace);
  const uint16_t unclaimed[] = {0x2FF, 0x310, 0x220, 0x22C};
  for (const uint16_t port : unclaimed) {
    pc.ports().write(port, 0x12);
    EXPECT_EQ(pc.ports().read(port), 0xFF) << std::hex << port;
  }
  EXPECT_TRUE(device.writes.empty());
  pc.ports().write(0x300, 0x34);
  pc.ports().write(0x30F, 0x56);
  EXPECT_EQ(pc.ports().read(0x300), 0x34);
  EXPECT_EQ(pc.ports().read(0x30F), 0x56);
  EXPECT_EQ(device.writes.size(), 2u);
  // Without a card, a DSP reset at its default ports brings no AAh.
  pc.ports().write(0x226, 1);
  pc.charge(10'000);
  pc.ports().write(0x226, 0);
  pc.charge(1'000'000);
  EXPECT_EQ(pc.ports().read(0x22E), 0xFF);
  EXPECT_EQ(pc.ports().read(0x22A), 0xFF);
  const std::vector<std::pair<char, uint16_t>> first = {{'o', 0x2FF}, {'i', 0x2FF}, {'o', 0x310}};
  ASSERT_GE(trace.accesses.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), trace.accesses.begin()));
  EXPECT_EQ(trace.accesses.size(), 16u);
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
