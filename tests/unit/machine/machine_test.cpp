#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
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
  void event(const TraceEvent& e) override {
    if (const auto* out = e.as<TraceEvent::Out>()) accesses.emplace_back('o', out->port);
    if (const auto* in = e.as<TraceEvent::In>()) accesses.emplace_back('i', in->port);
  }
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

// The DAC entries written during a frame are marked while its refresh is
// shown, and cleared once the frontend has seen them.
TEST(Machine, RefreshSeesTheDacEntriesOfItsFrameThenClearsThem) {
  struct Watcher : Frontend {
    std::vector<std::size_t> written;
    void refresh(Machine& m) override { written.push_back(m.vga().state().written.count()); }
  };
  Machine pc(MachineConfig{});
  pc.vga().setMode(VideoMode::graphics13);
  Watcher watcher;
  pc.setFrontend(&watcher);
  const auto nextRefresh = [&] {
    const std::size_t seen = watcher.written.size();
    while (watcher.written.size() == seen) pc.charge(10'000);
  };
  nextRefresh();
  pc.ports().write(Vga::kDacWriteIndex, 40);
  for (int i = 0; i < 9; ++i) pc.ports().write(Vga::kDacData, 1);
  nextRefresh();
  nextRefresh();
  EXPECT_EQ(watcher.written, (std::vector<std::size_t>{256, 3, 0}));
  EXPECT_TRUE(pc.vga().state().written.none());
}

struct KeptEvents : TraceSink {
  std::vector<TraceEvent> events;
  void event(const TraceEvent& e) override { events.push_back(e); }
};

// Every reader reads the whole stream in order; a reader removed, or one
// a reset leaves behind, reads no more.
TEST(Machine, EveryTraceReaderReadsTheSameEvents) {
  Machine pc(MachineConfig{.sound_card = false});
  KeptEvents first;
  KeptEvents second;
  KeptEvents replaced;
  pc.setTrace(&replaced);
  pc.setTrace(&first);
  pc.addTraceReader(second);
  pc.addTraceReader(second);
  pc.ports().write(0x43, 0x36);
  pc.trace(TraceEvent::Message{"one"});
  pc.ports().read(0x300);
  pc.removeTraceReader(second);
  pc.ports().write(0x43, 0x00);
  pc.reset(MachineConfig{.sound_card = false});
  pc.ports().write(0x43, 0x01);
  pc.trace(TraceEvent::Message{"after the reset"});

  const std::vector<TraceEvent> expected = {
      {0, TraceEvent::Out{0x43, 0x36}},
      {0, TraceEvent::Message{"one"}},
      {0, TraceEvent::In{0x300, 0xFF}},
  };
  EXPECT_TRUE(replaced.events.empty());
  EXPECT_EQ(second.events, expected);
  ASSERT_EQ(first.events.size(), 4u);
  EXPECT_EQ(std::vector<TraceEvent>(first.events.begin(), first.events.begin() + 3), expected);
  EXPECT_FALSE(pc.traced());
}

// A busy wait crossed in one step reaches the readers as one read with its
// count and spacing, however long it lasts.
TEST(Machine, BusyWaitIsOneReadEventWithItsCount) {
  Machine pc(MachineConfig{.sound_card = false});
  KeptEvents kept;
  pc.setTrace(&kept);
  // Reads an idle port until the clock has moved on ten times.
  const Nanoseconds start = pc.now();
  int hundredths = pc.readClock().hundredths;
  for (int changes = 0; changes < 10;) {
    pc.readPort(0x300);
    const int now = pc.readClock().hundredths;
    if (now != hundredths) ++changes;
    hundredths = now;
  }
  const Nanoseconds round_ns = pc.costs().port_access_ns + pc.costs().clock_read_ns;
  uint64_t reads = 0;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < kept.events.size(); ++i) {
    const auto* in = kept.events[i].as<TraceEvent::In>();
    ASSERT_TRUE(in);
    reads += in->count;
    if (in->count > kept.events[longest].as<TraceEvent::In>()->count) longest = i;
  }
  EXPECT_GT(reads, 100 * kept.events.size()) << "the reads come in long runs";
  EXPECT_NEAR(static_cast<double>(reads), static_cast<double>((pc.now() - start) / round_ns), 2);
  const auto* run = kept.events[longest].as<TraceEvent::In>();
  EXPECT_GT(run->count, 1000u);
  EXPECT_EQ(run->every_ns, round_ns);
}

// Every read of a busy wait crossed in steps, spread out by its count and
// spacing, is a read that the plain services make at the same time; the
// rounds that cross a refresh or the card's events included.
TEST(Machine, BusyWaitReadsSpreadOutAreThePlainReads) {
  struct Reads : TraceSink {
    std::vector<std::tuple<Nanoseconds, uint16_t, uint8_t>> reads;
    void event(const TraceEvent& e) override {
      const auto* in = e.as<TraceEvent::In>();
      ASSERT_TRUE(in);
      ASSERT_TRUE(in->count == 1 || in->every_ns > 0);
      for (uint64_t i = 0; i < in->count; ++i) {
        reads.emplace_back(e.t + static_cast<Nanoseconds>(i) * in->every_ns, in->port, in->value);
      }
    }
  };
  const auto busyWait = [](bool fast_paths) {
    Machine pc(MachineConfig{.sound_card = false, .fast_paths = fast_paths});
    Reads kept;
    pc.setTrace(&kept);
    // Past several refreshes: reads of an idle port until the clock has
    // moved on five times.
    int hundredths = pc.readClock().hundredths;
    for (int changes = 0; changes < 5;) {
      pc.readPort(0x300);
      const int now = pc.readClock().hundredths;
      if (now != hundredths) ++changes;
      hundredths = now;
    }
    return std::pair{kept.reads, pc.now()};
  };
  const auto [fast, fast_end] = busyWait(true);
  const auto [plain, plain_end] = busyWait(false);
  EXPECT_GT(plain.size(), 10'000u);
  EXPECT_EQ(fast_end, plain_end);
  EXPECT_TRUE(fast == plain) << fast.size() << " reads against " << plain.size();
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
