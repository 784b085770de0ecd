#include "host/outputs/capture_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "host/outputs/headless_host.hpp"
#include "host/outputs/wav_file.hpp"
#include "machine/machine.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"
#include "support/standard_error.hpp"

namespace morvo::host {
namespace {

CaptureDirectory claimed(const std::filesystem::path& dir) {
  std::string error;
  auto directory = CaptureDirectory::claim(dir, error);
  if (!directory) throw std::runtime_error(error);
  return std::move(*directory);
}

std::vector<std::string> frameNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "frames")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CaptureRecorder, WritesAFrameOnlyWhenThePictureChanged) {
  test::ScratchDirectory dir;
  machine::Machine pc(machine::MachineConfig{});
  HeadlessHost host;
  {
    CaptureRecorder capture(claimed(dir.path()), host);
    capture.refresh(pc);  // text mode, blank
    capture.refresh(pc);
    pc.vga().setMode(machine::VideoMode::graphics13);  // still all black, but 320x200
    capture.beforeModeChange(pc);
    pc.vga().setPixel(0, 0, 15);
    capture.refresh(pc);  // same millisecond
    pc.vga().setPixel(0, 0, 0);
    pc.vga().setPixel(0, 0, 15);
    capture.refresh(pc);  // changed and changed back: same picture
    pc.charge(1'234'567'890);
    pc.vga().setPixel(1, 0, 15);
    capture.beforeEnd(pc);
  }
  // Sorted by their bytes, the names are in the order the frames were written.
  EXPECT_EQ(frameNames(dir.path()),
            (std::vector<std::string>{"00000000.png", "00000000then1.png", "00000000then2.png",
                                      "00001234.png"}));
}

// What decides a frame is the colour each pixel shows, not its index: the
// picture is one white pixel (index 15) on black (index 0) when a change
// comes, and a frame is written for it only when it changes what is seen.
struct ShownChangeCase {
  std::string name;
  std::function<void(machine::Vga&)> change;
  bool written;
};

void PrintTo(const ShownChangeCase& c, std::ostream* os) {
  *os << c.name;
}

void setColour(machine::Vga& vga, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  vga.writePort(machine::Vga::kDacWriteIndex, index);
  for (const uint8_t component : {r, g, b}) vga.writePort(machine::Vga::kDacData, component);
}

class ShownChange : public ::testing::TestWithParam<ShownChangeCase> {};

TEST_P(ShownChange, WritesAFrameOnlyForAChangeThatIsSeen) {
  test::ScratchDirectory dir;
  machine::Machine pc(machine::MachineConfig{});
  HeadlessHost host;
  {
    CaptureRecorder capture(claimed(dir.path()), host);
    pc.vga().setMode(machine::VideoMode::graphics13);
    setColour(pc.vga(), 15, 63, 63, 63);
    setColour(pc.vga(), 200, 63, 63, 63);
    pc.vga().setPixel(3, 2, 15);
    capture.refresh(pc);
    pc.charge(1'000'000'000);
    GetParam().change(pc.vga());
    capture.refresh(pc);
  }
  EXPECT_EQ(frameNames(dir.path()).size(), GetParam().written ? 2u : 1u);
}

const ShownChangeCase kShownChangeCases[] = {
    {"AColourNoPixelShows", [](machine::Vga& vga) { setColour(vga, 7, 1, 2, 3); }, false},
    {"TheColourOfThePixel", [](machine::Vga& vga) { setColour(vga, 15, 63, 0, 0); }, true},
    {"TheColourOfTheBackground", [](machine::Vga& vga) { setColour(vga, 0, 0, 0, 1); }, true},
    {"TheSameColourWrittenAgain", [](machine::Vga& vga) { setColour(vga, 15, 63, 63, 63); }, false},
    {"ThePixelToAnotherIndexOfItsColour", [](machine::Vga& vga) { vga.setPixel(3, 2, 200); },
     false},
    {"ThePixelToAnotherColour", [](machine::Vga& vga) { vga.setPixel(3, 2, 7); }, true},
    {"ALastPixelToAnotherColour", [](machine::Vga& vga) { vga.setPixel(319, 199, 15); }, true},
    {"TheColoursOfTwoIndicesSwappedWithThePixel",
     [](machine::Vga& vga) {
       setColour(vga, 15, 0, 0, 0);
       setColour(vga, 0, 63, 63, 63);
       for (int y = 0; y < 200; ++y) {
         for (int x = 0; x < 320; ++x) vga.setPixel(x, y, x == 3 && y == 2 ? 0 : 15);
       }
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(CaptureRecorder, ShownChange, ::testing::ValuesIn(kShownChangeCases),
                         test::caseName<ShownChangeCase>);

// Each WAV file holds the bytes of one format under that format's header:
// a transfer in another format starts the next file, said in one line, and
// a transfer in the format before it starts one more.
TEST(CaptureRecorder, EachFormatOfTheCardsBytesHasAWavOfItsOwn) {
  test::ScratchDirectory dir;
  test::ScratchDirectory elsewhere;
  machine::Machine pc(machine::MachineConfig{});
  HeadlessHost host;
  const std::string said = test::standardErrorOf(elsewhere, [&] {
    CaptureRecorder capture(claimed(dir.path()), host);
    const uint8_t a[] = {0x80, 0x01, 0xFF};
    const uint8_t b[] = {0x7F, 0x00};
    const uint8_t c[] = {0x10, 0x20};
    capture.audio(pc, a, 3, 11111, 1);
    capture.audio(pc, a, 3, 11111, 1);
    pc.charge(1'500'000'000);
    capture.audio(pc, b, 2, 22222, 2);
    capture.audio(pc, c, 2, 11111, 1);
  });
  struct Expected {
    const char* name;
    PcmFormat format;
    std::vector<uint8_t> data;
  };
  for (const Expected& e : {Expected{"audio.wav", {11111, 1}, {0x80, 0x01, 0xFF, 0x80, 0x01, 0xFF}},
                            Expected{"audio-2.wav", {22222, 2}, {0x7F, 0x00}},
                            Expected{"audio-3.wav", {11111, 1}, {0x10, 0x20}}}) {
    const std::vector<uint8_t> file = dir.read(e.name);
    const auto header = wavHeader(e.format, static_cast<uint32_t>(e.data.size()));
    ASSERT_GE(file.size(), header.size()) << e.name;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin())) << e.name;
    const auto wav = readWav(file);
    ASSERT_TRUE(wav) << e.name;
    EXPECT_EQ(wav->format.rate_hz, e.format.rate_hz) << e.name;
    EXPECT_EQ(wav->format.channels, e.format.channels) << e.name;
    EXPECT_EQ(wav->data, e.data) << e.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "audio-4.wav"));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_NE(said.find("at 1.500000 s the card plays 22222 Hz stereo after 11111 Hz mono; its bytes "
                      "from there are in audio-2.wav"),
            std::string::npos)
      << said;
}

// The capture stands in front of the host: the host still sees every call.
struct CountingHost : machine::Frontend {
  int refreshes = 0;
  int mode_changes = 0;
  int ends = 0;
  std::size_t audio_bytes = 0;
  void refresh(machine::Machine&) override { ++refreshes; }
  void beforeModeChange(machine::Machine&) override { ++mode_changes; }
  void beforeEnd(machine::Machine&) override { ++ends; }
  bool personAtKeyboard() const override { return true; }
  void audio(machine::Machine&, const uint8_t*, std::size_t count, uint32_t, int) override {
    audio_bytes += count;
  }
};

TEST(CaptureRecorder, HandsEveryCallOnToTheHostBehindIt) {
  test::ScratchDirectory dir;
  machine::Machine pc(machine::MachineConfig{});
  CountingHost host;
  CaptureRecorder capture(claimed(dir.path()), host);
  const uint8_t bytes[] = {0x80, 0x81};
  capture.refresh(pc);
  capture.refresh(pc);
  capture.beforeModeChange(pc);
  capture.beforeEnd(pc);
  capture.audio(pc, bytes, 2, 11111, 1);
  EXPECT_EQ(host.refreshes, 2);
  EXPECT_EQ(host.mode_changes, 1);
  EXPECT_EQ(host.ends, 1);
  EXPECT_EQ(host.audio_bytes, 2u);
  EXPECT_TRUE(capture.personAtKeyboard());
}

}  // namespace
}  // namespace morvo::host
