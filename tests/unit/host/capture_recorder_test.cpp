#include "host/capture_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/harness.hpp"

namespace morvo::host {
namespace {

std::vector<std::string> frameNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "frames")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CaptureRecorder, WritesAFrameOnlyWhenThePictureChanged) {
  test::TempDir dir;
  machine::Machine pc(machine::MachineConfig{});
  {
    CaptureRecorder capture(dir.path());
    ASSERT_TRUE(capture.ready());
    capture.frame(pc);  // text mode, blank
    capture.frame(pc);
    pc.vga().setMode(machine::VideoMode::graphics13);  // still all black, but 320x200
    capture.frame(pc);
    pc.vga().setPixel(0, 0, 15);
    capture.frame(pc);  // same millisecond
    pc.vga().setPixel(0, 0, 0);
    pc.vga().setPixel(0, 0, 15);
    capture.frame(pc);  // changed and changed back: same picture
    pc.charge(1'234'567'890);
    pc.vga().setPixel(1, 0, 15);
    capture.frame(pc);
  }
  EXPECT_EQ(frameNames(dir.path()), (std::vector<std::string>{"00000000-1.png", "00000000-2.png",
                                                              "00000000.png", "00001234.png"}));
}

TEST(CaptureRecorder, AudioIsTheCardsBytesInTheFirstTransfersFormat) {
  test::TempDir dir;
  {
    CaptureRecorder capture(dir.path());
    const uint8_t a[] = {0x80, 0x01, 0xFF};
    const uint8_t b[] = {0x7F, 0x00};
    capture.audio(a, 3, 11111, 1);
    capture.audio(b, 2, 22222, 2);
  }
  const std::vector<uint8_t> wav = dir.read("audio.wav");
  ASSERT_EQ(wav.size(), 44u + 5u + 1u);  // padded to an even chunk
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[4] | wav[5] << 8, 36 + 5 + 1);  // the file's length less 8
  EXPECT_EQ(wav[22], 1);                        // mono
  EXPECT_EQ(wav[24] | wav[25] << 8, 11111);
  EXPECT_EQ(wav[34], 8);
  EXPECT_EQ(wav[40], 5);  // data length
  EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.begin() + 49),
            (std::vector<uint8_t>{0x80, 0x01, 0xFF, 0x7F, 0x00}));
}

}  // namespace
}  // namespace morvo::host
