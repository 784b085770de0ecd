// A machine powered on again with `reset` is indistinguishable from one
// built fresh: both are driven the same way and everything either shows
// (memory, picture, DAC, ports, devices, clock, keyboard, standard input,
// frontend and trace calls) must match.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"

namespace morvo::machine {
namespace {

using test::PrintTo;

constexpr Nanoseconds kMicrosecond = 1'000;
constexpr Nanoseconds kMillisecond = 1'000'000;

// Named lists of numbers; a mismatch names the list and the first index.
using Observation = std::map<std::string, std::vector<int64_t>>;

struct RecordingFrontend : Frontend {
  std::vector<int64_t> calls;
  void refresh(Machine& machine) override {
    calls.insert(calls.end(), {1, machine.now(), static_cast<int64_t>(machine.vga().generation())});
  }
  void audio(Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override {
    calls.insert(calls.end(), {2, machine.now(), rate_hz, channels});
    calls.insert(calls.end(), bytes, bytes + count);
  }
};

// The first controller's registers of an 8-bit DMA channel.
struct ByteChannel {
  uint16_t address_port = 0;
  uint16_t count_port = 0;
  uint16_t page_port = 0;
};

ByteChannel byteChannel(int channel) {
  constexpr uint16_t kPagePorts[] = {0x87, 0x83, 0x81, 0x82};
  return {static_cast<uint16_t>(channel * 2), static_cast<uint16_t>(channel * 2 + 1),
          kPagePorts[channel & 3]};
}

// Programs `channel` for a single read transfer of `length` bytes from
// 20000h, and the card at `base` to play them; returns what the card said
// to its reset.
std::vector<int64_t> startPlayback(Machine& m, uint16_t base, int channel, uint16_t length,
                                   uint8_t time_constant) {
  PortBus& ports = m.ports();
  const ByteChannel ch = byteChannel(channel);
  const auto k = static_cast<uint8_t>(channel & 3);
  const uint16_t count = length - 1;
  ports.write(0x0A, static_cast<uint8_t>(0x04 | k));
  ports.write(0x0C, 0);
  ports.write(0x0B, static_cast<uint8_t>(0x48 | k));
  ports.write(ch.address_port, 0x00);
  ports.write(ch.address_port, 0x00);
  ports.write(ch.page_port, 0x02);
  ports.write(ch.count_port, static_cast<uint8_t>(count & 0xFF));
  ports.write(ch.count_port, static_cast<uint8_t>(count >> 8));
  ports.write(0x0A, k);

  ports.write(base + 0x06, 1);
  m.charge(10 * kMicrosecond);
  ports.write(base + 0x06, 0);
  m.charge(200 * kMicrosecond);
  std::vector<int64_t> answer = {ports.read(base + 0x0E), ports.read(base + 0x0A)};
  for (uint8_t command : {uint8_t{0xD1}, uint8_t{0x40}, time_constant, uint8_t{0x14},
                          static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)}) {
    ports.write(base + 0x0C, command);
  }
  return answer;
}

// Everything `m` shows, driving it through its ports, clock and devices
// along the way: two machines in the same state give the same observation.
Observation observe(Machine& m, const MachineConfig& config) {
  Observation o;
  // A refresh's time: a frontend still attached would hear of it.
  m.charge(20 * kMillisecond);
  Vga& vga = m.vga();
  const TimeOfDay tod = m.timeOfDay();
  o["clock"] = {m.now(),     tod.hours,      tod.minutes,
                tod.seconds, tod.hundredths, m.clock().ticksAt(m.now())};
  const Costs& c = m.costs();
  o["costs"] = {c.clock_read_ns, c.port_access_ns,  c.key_poll_ns,   c.glyph_8x8_ns,
                c.glyph_8x16_ns, c.block_pixel_ns,  c.fill_pixel_ns, c.frame_byte_ns,
                c.set_mode_ns,   c.clear_screen_ns, c.scroll_ns,     c.service_call_ns,
                c.file_call_ns,  c.file_byte_ns,    c.string_byte_ns};
  o["memory"].assign(m.memory().data(), m.memory().data() + Memory::kSize);
  o["vga"] = {static_cast<int64_t>(vga.mode()), vga.cursor_row, vga.cursor_column, vga.text_colour,
              static_cast<int64_t>(vga.generation())};
  for (const Rgb6& e : vga.dac()) o["dac"].insert(o["dac"].end(), {e.r, e.g, e.b});
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
  vga.render(rgb, width, height);
  o["screen"] = {width, height};
  o["screen"].insert(o["screen"].end(), rgb.begin(), rgb.end());
  o["keyboard"] = {m.keyMayArrive(), m.personAtKeyboard(), m.keyboard().empty(),
                   static_cast<int64_t>(m.keyboard().size())};
  for (const std::string& entry : m.environment().entries()) {
    o["environment"].insert(o["environment"].end(), entry.begin(), entry.end());
    o["environment"].push_back(0);
  }
  const std::string directory = m.currentDirectory().string();
  o["directory"].assign(directory.begin(), directory.end());
  o["directory"].push_back(m.memoryDirectory() != nullptr);
  o["stdin"] = {m.standardInput().redirected(), m.standardInput().readByte()};

  // Reads have side effects (flip-flops, status bits), the same on both.
  for (int port = 0; port < 0x400; ++port) o["ports"].push_back(m.ports().read(port));

  // A DAC write left half done and a read index show in what follows.
  m.ports().write(Vga::kDacData, 0x11);
  for (int i = 0; i < 6; ++i) o["dac ports"].push_back(m.ports().read(Vga::kDacData));
  o["dac ports"].push_back(vga.dac()[0].r);

  // The 16-colour planes as a mode set leaves them.
  vga.setMode(VideoMode::graphics12);
  vga.render(rgb, width, height);
  o["planes"].assign(rgb.begin(), rgb.end());
  vga.setMode(VideoMode::graphics13);
  vga.render(rgb, width, height);
  o["window"].assign(rgb.begin(), rgb.end());

  // A short sound on the card as configured, then a second of time for the
  // refreshes and the scripted keys.
  RecordingFrontend frontend;
  m.setFrontend(&frontend);
  const uint8_t samples[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                             0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF};
  m.memory().write(0x20000, samples, sizeof samples);
  const int channel = config.sb_dma >= 0 && config.sb_dma < 4 ? config.sb_dma : 1;
  o["card reset"] = startPlayback(m, config.sb_port, channel, sizeof samples, 0xA6);
  for (int step = 0; step < 100; ++step) {
    m.charge(50 * kMicrosecond);
    m.ports().write(0x20, 0x0B);
    o["playing"].insert(o["playing"].end(), {m.ports().read(0x08), m.ports().read(0x20),
                                             m.ports().read(config.sb_port + 0x0E)});
  }
  for (int step = 0; step < 1000; ++step) {
    m.charge(kMillisecond);
    while (!m.keyboard().empty()) {
      o["keys"].push_back(m.now());
      for (uint8_t code : m.keyboard().takeKey()) o["keys"].push_back(code);
    }
  }
  o["frontend"] = frontend.calls;
  m.setFrontend(nullptr);
  return o;
}

void expectSameObservation(const Observation& reset, const Observation& fresh) {
  ASSERT_EQ(reset.size(), fresh.size());
  for (const auto& [name, values] : fresh) {
    const std::vector<int64_t>& got = reset.at(name);
    if (got == values) continue;
    std::size_t i = 0;
    while (i < got.size() && i < values.size() && got[i] == values[i]) ++i;
    ADD_FAILURE() << name << " differs at " << i << " of " << values.size() << ": "
                  << (i < got.size() ? std::to_string(got[i]) : "(end)") << " after the reset, "
                  << (i < values.size() ? std::to_string(values[i]) : "(end)") << " fresh";
  }
}

// Leaves a trace of use in every part of `m`: the picture in both graphics
// modes, the DAC and its ports, memory at both ends, keys, standard input,
// the interrupt and DMA controllers and a sound half played.
void useEverything(Machine& m, const MachineConfig& config, const test::TempDir& dir) {
  Vga& vga = m.vga();
  vga.setMode(VideoMode::graphics13);
  vga.fillRect(10, 10, 200, 150, 0x2A);
  vga.drawGlyph(3, 4, 'A', 14);
  vga.setMode(VideoMode::graphics12);
  vga.fillRect(0, 0, 639, 479, 9);
  vga.setPixel(5, 5, 3);
  vga.drawGlyph(2, 2, 'B', 12);
  vga.scrollUp(0, 28);
  vga.writeWindow(100, 0x77);  // the window is there in every mode
  vga.cursor_row = 7;
  vga.cursor_column = 9;
  vga.text_colour = 4;
  m.ports().write(Vga::kDacWriteIndex, 7);
  for (uint8_t v : {1, 2, 3, 4, 5}) m.ports().write(Vga::kDacData, v);
  m.ports().write(Vga::kDacReadIndex, 3);
  m.ports().read(Vga::kDacData);

  m.memory().write8(0, 0x5A);
  m.memory().write8(Memory::kSize - 1, 0xA5);
  m.memory().write8(Vga::kTextBase + 10, 'x');
  const uint8_t across_the_end[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  m.memory().write(Memory::kSize - 4, across_the_end, sizeof across_the_end);
  m.memory().fill(0x30000, 5000, 0xEE);

  m.keyboard().type({'q', 0x10});
  m.keyboard().type({0, 0x3B});
  m.keyboard().type({'z', 0x2C});
  m.keyboard().takeCharacter();
  m.keyboard().takeCharacter();  // F1's 0: its scan code waits alone
  dir.write("input.txt", std::string("typed"));
  ASSERT_TRUE(m.standardInput().redirectFrom((dir / "input.txt").string()));
  m.standardInput().readByte();

  m.ports().write(0x20, 0x11);  // ICW1: the PIC expects more words
  m.ports().write(0x21, 0x08);
  m.ports().write(0x21, 0x04);
  m.ports().write(0x21, 0x01);
  m.ports().write(0x21, 0x5A);  // a mask
  m.ports().write(config.sb_port + 0x04, 0x0E);
  m.ports().write(config.sb_port + 0x05, 0x02);  // stereo
  const std::vector<uint8_t> loud(4000, 0xF0);
  m.memory().write(0x20000, loud.data(), loud.size());
  const int channel = config.sb_dma >= 0 && config.sb_dma < 4 ? config.sb_dma : 1;
  startPlayback(m, config.sb_port, channel, 4000, 0x83);
  m.charge(300 * kMillisecond);
}

MachineConfig defaultCard() {
  MachineConfig config;
  config.start_seconds = 12 * 3600;
  return config;
}

MachineConfig everythingElse() {
  MachineConfig config;
  config.speed = 2.5;
  config.start_seconds = 23 * 3600 + 59 * 60 + 59.5;
  config.current_directory = "/somewhere/else";
  config.environment = {"PATH=C:\\", "BLASTER=A240 I5 D3 T6"};
  config.sb_port = 0x240;
  config.sb_dma = 3;
  config.keys = {{kNanosecondsPerSecond / 2, {'k', 0x25}}, {kNanosecondsPerSecond / 4, {27, 1}}};
  config.memory_directory = std::make_shared<MemoryDirectory>();
  return config;
}

MachineConfig noCard() {
  MachineConfig config = defaultCard();
  config.sound_card = false;
  return config;
}

struct ResetCase {
  const char* name;
  MachineConfig used;   // the machine as it was used
  MachineConfig again;  // the configuration it is powered on with
};

class MachineReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(MachineReset, LeavesTheMachineAsABuiltOne) {
  const ResetCase& c = GetParam();
  const test::TempDir dir;
  Machine used(c.used);
  test::RecordingTrace trace;
  RecordingFrontend old_frontend;
  used.setTrace(&trace);
  used.setFrontend(&old_frontend);
  useEverything(used, c.used, dir);
  const std::size_t traced = trace.events.size();
  const std::size_t frontend_calls = old_frontend.calls.size();
  ASSERT_GT(traced, 0u);
  ASSERT_GT(frontend_calls, 0u);

  used.reset(c.again);
  Machine fresh(c.again);
  const Observation after_reset = observe(used, c.again);
  expectSameObservation(after_reset, observe(fresh, c.again));
  EXPECT_EQ(trace.events.size(), traced) << "the trace stays attached";
  EXPECT_EQ(old_frontend.calls.size(), frontend_calls) << "the frontend stays attached";
}

TEST_P(MachineReset, CanBeRepeated) {
  const ResetCase& c = GetParam();
  const test::TempDir dir;
  Machine used(c.used);
  for (int round = 0; round < 3; ++round) {
    useEverything(used, c.used, dir);
    used.reset(c.used);
  }
  used.reset(c.again);
  Machine fresh(c.again);
  const Observation after_reset = observe(used, c.again);
  expectSameObservation(after_reset, observe(fresh, c.again));
}

INSTANTIATE_TEST_SUITE_P(
    Configs, MachineReset,
    ::testing::Values(ResetCase{"SameConfiguration", defaultCard(), defaultCard()},
                      ResetCase{"EverythingElseChanged", defaultCard(), everythingElse()},
                      ResetCase{"BackFromEverythingElse", everythingElse(), defaultCard()},
                      ResetCase{"CardRemoved", defaultCard(), noCard()},
                      ResetCase{"CardAdded", noCard(), defaultCard()}),
    test::caseName<ResetCase>);

}  // namespace
}  // namespace morvo::machine
