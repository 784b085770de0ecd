// End-to-end runs of the binary with pictures from more than one encoder:
// the picture held before the melt is giflib's decode of the same file on
// the background fill, in the file's colours as the DAC holds them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/sound/sound_fixture.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

// A short 8-bit mono sound, so that the sound step passes quickly.
std::vector<uint8_t> tinyWav() {
  WavLayout wav;
  for (int i = 0; i < 200; ++i) wav.samples.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
  return wavBytes(wav);
}

// What the held frame should show: giflib's picture through the DAC.
Image expectedFrame(const GiflibPicture& reference) {
  const std::vector<uint8_t> screen = expectedScreen(reference);
  const machine::Palette dac = expectedDac(reference);
  Image image{kScreenWidth, kScreenHeight, {}};
  for (const uint8_t index : screen) {
    image.rgb.push_back(widen(dac[index].r));
    image.rgb.push_back(widen(dac[index].g));
    image.rgb.push_back(widen(dac[index].b));
  }
  return image;
}

struct HeldPicture {
  BinaryRun run;
  std::size_t blocks = 0;
  Image frame;
};

HeldPicture showInBinary(const std::vector<uint8_t>& file) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "data");
  dir.write("data/vok^49.gif", file);
  dir.write("data/brox.wav", tinyWav());
  HeldPicture held;
  held.run = runBinary(headlessArgs(dir / "data", dir / "cap", dir / "trace.jsonl"));
  const std::vector<TraceEvent> trace = readTrace(dir / "trace.jsonl");
  const std::vector<TraceEvent> blocks = eventsNamed(trace, "block");
  held.blocks = blocks.size();
  if (blocks.empty() || !std::filesystem::exists(dir / "cap" / "frames")) return held;
  // Nothing changes during the hold, so the last frame before the first
  // block is the decoded picture.
  const Frame frame = frameAt(framesOf(dir / "cap"), timeOf(blocks.front()) - 0.001);
  if (!frame.path.empty()) held.frame = readPng(frame.path);
  return held;
}

void expectHeldAsGiflibDecodes(const std::vector<uint8_t>& file) {
  const GiflibPicture reference = decodeWithGiflib(file);
  ASSERT_TRUE(reference.ok);
  const HeldPicture held = showInBinary(file);
  EXPECT_EQ(held.run.exit_code, 0) << held.run.standard_error;
  ASSERT_EQ(held.blocks, 3000u) << held.run.standard_error;
  ASSERT_EQ(held.frame.width, kScreenWidth);
  ASSERT_EQ(held.frame.height, kScreenHeight);
  EXPECT_TRUE(held.frame == expectedFrame(reference))
      << "the held frame differs from giflib's decode";
}

GifPicture pictureOf(int colour_bits, int left, int top, int width, int height, bool interlaced,
                     int background) {
  return patternPicture(colour_bits, left, top, width, height, interlaced, background, 3);
}

struct GiflibCase {
  const char* name;
  GifPicture picture;
};

class GiflibFiles : public ::testing::TestWithParam<GiflibCase> {};

TEST_P(GiflibFiles, AreHeldAsGiflibDecodesThem) {
  const std::vector<uint8_t> file = encodeWithGiflib(GetParam().picture);
  ASSERT_FALSE(file.empty());
  expectHeldAsGiflibDecodes(file);
}

INSTANTIATE_TEST_SUITE_P(
    GifE2e, GiflibFiles,
    ::testing::Values(GiflibCase{"Full256", pictureOf(8, 0, 0, 320, 200, false, 0)},
                      GiflibCase{"Sixteen", pictureOf(4, 40, 30, 150, 90, true, 3)},
                      GiflibCase{"TwoColours", pictureOf(1, 11, 13, 77, 55, false, 1)},
                      GiflibCase{"WiderAndTaller", pictureOf(6, 100, 120, 300, 150, false, 9)},
                      GiflibCase{"Interlaced1Row", pictureOf(8, 20, 20, 200, 1, true, 7)},
                      GiflibCase{"Interlaced2Rows", pictureOf(8, 20, 20, 200, 2, true, 7)},
                      GiflibCase{"Interlaced3Rows", pictureOf(8, 20, 20, 200, 3, true, 7)},
                      GiflibCase{"Interlaced4Rows", pictureOf(8, 20, 20, 200, 4, true, 7)}),
    test::caseName<GiflibCase>);

TEST(GifE2e, ShippedPictureIsHeldAsGiflibDecodesIt) {
  std::ifstream f(shippedAsset("vok^49.gif"), std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
  ASSERT_GT(file.size(), 13u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  EXPECT_EQ(file[10] & 0x87, 0x87) << "a global map of 256 colours";
  expectHeldAsGiflibDecodes(file);
}

struct MagickCase {
  const char* name;
  const char* arguments;  // what ImageMagick makes and how
};

class MagickFiles : public ::testing::TestWithParam<MagickCase> {};

TEST_P(MagickFiles, AreHeldAsGiflibDecodesThem) {
  ScratchDirectory dir;
  const std::filesystem::path out = dir / "made.gif";
  const std::string command = std::string("convert ") + GetParam().arguments + " +repage GIF87:'" +
                              out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(out)) {
    MORVO_UNAVAILABLE("ImageMagick could not make the file: " << command);
  }
  const std::vector<uint8_t> file = dir.read("made.gif");
  ASSERT_GT(file.size(), 13u);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  expectHeldAsGiflibDecodes(file);
}

INSTANTIATE_TEST_SUITE_P(
    GifE2e, MagickFiles,
    ::testing::Values(MagickCase{"Plasma64", "-size 320x200 -seed 7 plasma:red-blue -colors 64"},
                      MagickCase{
                          "Plasma256Interlaced",
                          "-size 320x200 -seed 11 plasma:fractal -colors 256 -interlace GIF"},
                      MagickCase{"Gradient8", "-size 180x90 gradient:yellow-navy -colors 8"},
                      MagickCase{"Pattern2Interlaced",
                                 "-size 97x61 pattern:checkerboard -colors 2 -interlace GIF"},
                      MagickCase{"Wider", "-size 400x230 -seed 3 plasma:green-white -colors 32"}),
    test::caseName<MagickCase>);

std::vector<uint8_t> handMadeFile(const CodeWriter& codes, int width, int height) {
  return handMadeGif(4, 50, 60, width, height, 0, 8, codes.bytes());
}

TEST(GifE2e, ClearCodesInARowAreHeldAsGiflibDecodesThem) {
  CodeWriter codes(8);
  codes.clear().clear();
  for (int i = 0; i < 40; ++i) codes.code(i * 5 + 1);
  codes.clear().clear().clear();
  for (int i = 0; i < 40; ++i) codes.code(200 - i);
  codes.end();
  expectHeldAsGiflibDecodes(handMadeFile(codes, 20, 4));
}

TEST(GifE2e, StreamWithoutLeadingClearIsHeldAsGiflibDecodesIt) {
  CodeWriter codes(8);
  codes.code(70).code(71).code(258).code(259).code(72);
  for (int i = 0; i < 13; ++i) codes.code(i + 100);
  codes.end();
  expectHeldAsGiflibDecodes(handMadeFile(codes, 10, 2));
}

}  // namespace
}  // namespace morvo::test
