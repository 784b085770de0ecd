// The decoder and pixel writer: pictures against giflib's decode of the same
// bytes, and hand-made code streams for what a GIF encoder does not write.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gif/gif_state.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/gif/picture_run.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

using platform::EndReason;

constexpr int kBackground = 200;

// A 256-colour file around a hand-made code stream.
std::vector<uint8_t> handMadeGif(int left, int top, int width, int height, int flags,
                                 int min_code_size, const std::vector<uint8_t>& code_bytes) {
  return test::handMadeGif(kBackground, left, top, width, height, flags, min_code_size, code_bytes);
}

// Background everywhere, `pixels` row by row from (left, top).
std::vector<uint8_t> screenWith(int left, int top, int width, const std::vector<int>& pixels) {
  std::vector<uint8_t> screen(kScreenPixels, kBackground);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int x = left + static_cast<int>(i) % width;
    const int y = top + static_cast<int>(i) / width;
    screen[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<uint8_t>(pixels[i]);
  }
  return screen;
}

bool allZero(const std::vector<uint8_t>& window, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (window[i] != 0) return false;
  }
  return true;
}

struct PictureCase {
  const char* name;
  GifPicture picture;
};

GifPicture picture(int colour_bits, int left, int top, int width, int height, bool interlaced,
                   int background = 5) {
  return patternPicture(colour_bits, left, top, width, height, interlaced, background,
                        static_cast<uint32_t>(width * height));
}

std::vector<PictureCase> pictureCases() {
  GifPicture noise = picture(8, 0, 0, 320, 200, false);
  noise.pixels = noisePixels(noise.pixels.size(), 99);
  return {
      {"Full320x200", picture(8, 0, 0, 320, 200, false)},
      {"Full320x200Interlaced", picture(8, 0, 0, 320, 200, true)},
      {"Noise320x200", noise},
      {"SixteenColoursInside", picture(4, 30, 40, 100, 60, false)},
      {"InterlacedTop50Height100", picture(3, 10, 50, 120, 100, true)},
      {"TwoColours", picture(1, 5, 7, 57, 33, false, 1)},
      {"OneColumnInterlaced", picture(2, 300, 20, 1, 150, true)},
      {"Wider400ClippedAt320", picture(8, 0, 10, 400, 50, false)},
      {"ClippedAt320Interlaced", picture(8, 300, 100, 40, 30, true)},
      {"TallerThanTheScreen", picture(8, 60, 0, 200, 260, false)},
      {"Interlaced1Row", picture(8, 3, 150, 37, 1, true)},
      {"Interlaced2Rows", picture(8, 3, 150, 37, 2, true)},
      {"Interlaced3Rows", picture(8, 3, 150, 37, 3, true)},
      {"Interlaced4Rows", picture(8, 3, 150, 37, 4, true)},
      {"Interlaced5Rows", picture(8, 3, 150, 37, 5, true)},
      {"Interlaced9Rows", picture(8, 3, 150, 37, 9, true)},
      {"InterlacedEndingOnRow199", picture(6, 0, 180, 320, 20, true)},
  };
}

class GiflibPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(GiflibPictures, DecodeAsGiflibDoes) {
  const std::vector<uint8_t> file = encodeWithGiflib(GetParam().picture);
  ASSERT_FALSE(file.empty());
  const GiflibPicture reference = decodeWithGiflib(file);
  ASSERT_TRUE(reference.ok);
  TestPc pc;
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal) << (pc.messages.empty() ? "" : pc.messages[0]);
  EXPECT_EQ(run.screen(), expectedScreen(reference));
  EXPECT_EQ(run.dac, expectedDac(reference));
}

INSTANTIATE_TEST_SUITE_P(Gif, GiflibPictures, ::testing::ValuesIn(pictureCases()),
                         test::caseName<PictureCase>);

TEST(GifDecoder, WithoutGlobalMapDrawsIndicesOnTheDefaultPalette) {
  const std::vector<uint8_t> file =
      withoutGlobalMap(encodeWithGiflib(picture(4, 20, 30, 64, 40, true)));
  const GiflibPicture reference = decodeWithGiflib(file);
  ASSERT_TRUE(reference.ok);
  TestPc pc;
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), expectedScreen(reference));
  EXPECT_EQ(run.dac, machine::defaultPalette256());
}

// An interlaced image taller than the screen stops in its first pass, as
// soon as a row advance leaves the screen: the rest of that code lands from
// offset 64,000 on.
TEST(GifDecoder, InterlacedTallerThanScreenStopsInThePassThatLeavesIt) {
  GifPicture p = picture(8, 0, 0, 320, 240, true);
  // No pixel is 0, so the spilled row ends where the zeroed window begins.
  for (uint8_t& pixel : p.pixels) pixel = static_cast<uint8_t>(pixel | 1);
  const std::vector<uint8_t> file = encodeWithGiflib(p);
  const GiflibPicture reference = decodeWithGiflib(file);
  ASSERT_TRUE(reference.ok);
  TestPc pc;
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int expected = y % 8 == 0 ? reference.raster[static_cast<std::size_t>(y * 320 + x)]
                                      : reference.background;
      ASSERT_EQ(run.at(x, y), expected) << x << "," << y;
    }
  }
  std::size_t spilled = 0;
  while (spilled < 320 && run.window[64000 + spilled] != 0) {
    EXPECT_EQ(run.window[64000 + spilled], reference.raster[200 * 320 + spilled]);
    ++spilled;
  }
  EXPECT_TRUE(allZero(run.window, 64000 + spilled, 65536));
}

struct StreamCase {
  const char* name;
  int min_code_size;
  int width;
  int height;
  std::function<void(CodeWriter&)> codes;
  std::vector<int> pixels;  // drawn from the image's top left, row by row
  bool giflib_decodes;      // giflib reads the stream to the same picture
};

std::vector<StreamCase> streamCases() {
  return {
      {"EndCodeFirst", 8, 4, 1, [](CodeWriter& c) { c.end(); }, {}, false},
      {"CodeEqualToNextCode",
       8,
       6,
       1,
       [](CodeWriter& c) { c.clear().code(65).code(258).code(259).end(); },
       {65, 65, 65, 65, 65, 65},
       true},
      {"CodeAboveNextCodeStops",
       8,
       6,
       1,
       [](CodeWriter& c) { c.clear().code(65).code(300); },
       {65},
       false},
      {"CodeAfterClearAddsNoEntry",
       8,
       4,
       1,
       [](CodeWriter& c) { c.clear().code(65).code(66).code(258).end(); },
       {65, 66, 65, 66},
       true},
      {"CodeAfterClearIsTakenAsAPixelValue",
       8,
       2,
       1,
       [](CodeWriter& c) { c.clear().code(300).code(7).end(); },
       {300 & 0xFF, 7},
       false},
      {"StringRunsOnIntoTheNextRow",
       8,
       3,
       2,
       [](CodeWriter& c) { c.clear().code(1).code(2).code(258).code(259).end(); },
       {1, 2, 1, 2, 2, 1},
       true},
      {"ClearAfterClearIsAClearAgain",
       8,
       4,
       1,
       [](CodeWriter& c) { c.clear().clear().code(7).code(8).code(258).end(); },
       {7, 8, 7, 8},
       true},
      {"ThreeClearsInARow",
       8,
       1,
       1,
       [](CodeWriter& c) { c.clear().clear().clear().code(9).end(); },
       {9},
       true},
      {"EndCodeAfterClearEndsWithoutAPixel",
       8,
       4,
       1,
       [](CodeWriter& c) { c.clear().end(); },
       {},
       false},
      {"ClearsInTheMiddle",
       2,
       5,
       1,
       [](CodeWriter& c) { c.clear().code(1).code(2).clear().clear().code(3).code(6).end(); },
       {1, 2, 3, 3, 3},
       true},
      {"NoLeadingClear",
       8,
       4,
       1,
       [](CodeWriter& c) { c.code(65).code(66).code(258).end(); },
       {65, 66, 65, 66},
       true},
      {"NoLeadingClearThenNewestString",
       8,
       3,
       1,
       [](CodeWriter& c) { c.code(65).code(258).end(); },
       {65, 65, 65},
       true},
      // The smallest code size: clear 4, end 5, entries from 6, codes of 3
      // bits until entry 7, then 4.
      {"MinimumCodeSize2WidensAfterEntry7",
       2,
       9,
       1,
       [](CodeWriter& c) { c.clear().code(1).code(2).code(6).code(7).code(8).end(); },
       {1, 2, 1, 2, 2, 1, 1, 2, 2},
       true},
      // The largest the tables hold: codes of 12 bits from the start, clear
      // 2048, end 2049, entries from 2050, and the same after a clear.
      {"MinimumCodeSize11",
       11,
       4,
       2,
       [](CodeWriter& c) {
         c.clear().code(65).code(66).code(2050).clear().code(66).code(65).code(2050).end();
       },
       {65, 66, 65, 66, 66, 65, 66, 65},
       false},
  };
}

class HandMadeStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(HandMadeStreams, DrawWhatTheCodesSay) {
  const StreamCase& c = GetParam();
  CodeWriter codes(c.min_code_size);
  c.codes(codes);
  const std::vector<uint8_t> file =
      handMadeGif(10, 30, c.width, c.height, 0, c.min_code_size, codes.bytes());
  TestPc pc;
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal) << (pc.messages.empty() ? "" : pc.messages[0]);
  EXPECT_EQ(run.screen(), screenWith(10, 30, c.width, c.pixels));
  if (c.giflib_decodes) {
    const GiflibPicture reference = decodeWithGiflib(file);
    ASSERT_TRUE(reference.ok);
    EXPECT_EQ(run.screen(), expectedScreen(reference));
  }
}

INSTANTIATE_TEST_SUITE_P(Gif, HandMadeStreams, ::testing::ValuesIn(streamCases()),
                         test::caseName<StreamCase>);

// Pixel codes that fill the table from 258 to 4095 while the width grows
// from 9 to 12 bits, then a few codes against the full table.
struct FullTableStream {
  CodeWriter codes{8};
  std::vector<int> pixels;

  void literal(int value) {
    codes.code(value);
    pixels.push_back(value);
  }
  // A table code of the filled table: entry 258 + i is pixel i followed by
  // pixel i + 1.
  void entry(int code) {
    codes.code(code);
    const auto i = static_cast<std::size_t>(code - 258);
    pixels.push_back(pixels[i]);
    pixels.push_back(pixels[i + 1]);
  }
  FullTableStream() {
    codes.clear();
    for (int i = 0; codes.nextCode() < 4096; ++i) literal((i * 7 + 3) % 256);
  }
  // Fills the last 64-pixel row with `filler`, ends the stream and decodes
  // it as a 64-pixel-wide image: drawn as written, and as giflib draws it.
  void expectDrawn(TestPc& pc, int filler) {
    while (pixels.size() % 64 != 0) literal(filler);
    codes.end();
    const int height = static_cast<int>(pixels.size() / 64);
    const std::vector<uint8_t> file = handMadeGif(0, 0, 64, height, 0, 8, codes.bytes());
    const PictureRun run = runPicture(pc, file);
    ASSERT_EQ(run.reason, EndReason::normal);
    EXPECT_EQ(run.screen(), screenWith(0, 0, 64, pixels));
    const GiflibPicture reference = decodeWithGiflib(file);
    ASSERT_TRUE(reference.ok);
    EXPECT_EQ(run.screen(), expectedScreen(reference));
  }
};

TEST(GifDecoder, CodeWidthGrowsAfterEntries511And1023And2047) {
  FullTableStream stream;
  EXPECT_EQ(stream.pixels.size(), 4096u - 258u + 1u);
  stream.entry(4095);
  TestPc pc;
  ASSERT_NO_FATAL_FAILURE(stream.expectDrawn(pc, 1));
  EXPECT_EQ(gif::gifState.lzw.nextCode, 4096);
  EXPECT_EQ(gif::gifState.lzw.codeSize, 12);
}

// Once the table is full nothing is added and codes stay 12 bits wide until
// a clear code, after which they are 9 bits again and the table refills.
TEST(GifDecoder, FullTableWaitsForAClearCode) {
  FullTableStream stream;
  stream.entry(300);
  stream.entry(258);
  stream.literal(42);
  stream.entry(4095);
  EXPECT_EQ(stream.codes.width(), 12);
  stream.codes.clear();
  stream.literal(17);
  stream.literal(18);
  stream.codes.code(258);
  stream.pixels.push_back(17);
  stream.pixels.push_back(18);
  EXPECT_EQ(stream.codes.width(), 9);
  TestPc pc;
  stream.expectDrawn(pc, 2);
}

TEST(GifDecoder, FullScreenStopsAfterRow199WithoutReadingTheEndCode) {
  CodeWriter codes(8);
  codes.clear();
  std::vector<int> pixels;
  for (int i = 0; i < kScreenPixels; ++i) {
    pixels.push_back((i * 13 + i / 320) % 256);
    codes.code(pixels.back());
  }
  // No end code: the block terminator follows, and reading it would stop
  // the program with a run-time error.
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 0, 320, 200, 0, 8, codes.bytes()));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), screenWith(0, 0, 320, pixels));
  EXPECT_TRUE(allZero(run.window, 64000, 65536));
  EXPECT_TRUE(gif::gifState.cursor.endFlag);
  EXPECT_EQ(gif::gifState.cursor.y, 200);
}

TEST(GifDecoder, InterlacedFullScreenStopsAtRow201) {
  CodeWriter codes(8);
  codes.clear();
  for (int i = 0; i < kScreenPixels; ++i) codes.code(i % 256);
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 0, 320, 200, 0x40, 8, codes.bytes()));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(gif::gifState.cursor.y, 201);
  EXPECT_EQ(gif::gifState.cursor.pass, 4);
  const std::vector<int> rows = interlacedRowOrder(200);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    ASSERT_EQ(run.at(0, rows[n]), (n * 320) % 256) << "row " << rows[n];
  }
}

// The rest of the code that finishes row 199 lands at offset 64,000 on.
TEST(GifDecoder, PixelsBelowRow199LandFromOffset64000) {
  CodeWriter codes(8);
  codes.clear().code(1).code(2).code(3).code(259);  // 259 is 2, 3
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 199, 4, 5, 0, 8, codes.bytes()));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), screenWith(0, 199, 4, {1, 2, 3, 2}));
  EXPECT_EQ(run.window[64000], 3);
  EXPECT_TRUE(allZero(run.window, 64001, 65536));
}

// A row starting below the screen runs past offset 65,535 and wraps to the
// top of the screen.
TEST(GifDecoder, WritesWrapAtOffset65536) {
  CodeWriter codes(8);
  codes.clear();
  std::vector<int> pixels;
  for (int x = 0; x < 320; ++x) {
    pixels.push_back(x % 250 + 1);
    codes.code(pixels.back());
  }
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 204, 320, 1, 0, 8, codes.bytes()));
  ASSERT_EQ(run.reason, EndReason::normal);
  for (int x = 0; x < 256; ++x)
    ASSERT_EQ(run.window[65280u + static_cast<unsigned>(x)], pixels[static_cast<std::size_t>(x)])
        << x;
  EXPECT_EQ(run.screen(),
            screenWith(0, 0, 64, std::vector<int>(pixels.begin() + 256, pixels.end())));
}

TEST(GifDecoder, MissingEndCodeAboveRow199StopsWithIllegalFunctionCall) {
  CodeWriter codes(8);
  codes.clear();
  std::vector<int> pixels;
  for (int i = 0; i < 100; ++i) {
    pixels.push_back(i + 50);
    codes.code(pixels.back());
  }
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(5, 20, 10, 10, 0, 8, codes.bytes()));
  EXPECT_EQ(run.reason, EndReason::error);
  ASSERT_EQ(pc.messages.size(), 1u);
  EXPECT_EQ(pc.messages[0].rfind("Illegal function call", 0), 0u) << pc.messages[0];
  EXPECT_EQ(run.screen(), screenWith(5, 20, 10, pixels));
}

// After a clear code the table keeps its old entries, so a stream can make
// entries refer to each other: 6 -> 7 -> 6 -> ... The walk that would never
// end stops the decoding instead.
TEST(GifDecoder, EndlessChainStopsTheDecoding) {
  CodeWriter codes(2);
  codes.clear().code(7).code(6).code(6).code(6);
  for (int i = 0; i < 20; ++i) codes.code(1);
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 0, 100, 1, 0, 2, codes.bytes()));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), screenWith(0, 0, 100, {7, 0, 0, 7, 0, 0, 0}));
}

class LargeMinimumCodeSize : public ::testing::TestWithParam<int> {};

TEST_P(LargeMinimumCodeSize, DrawsNothingButThePaletteAndBackground) {
  const std::vector<uint8_t> data(40, 0xA5);
  TestPc pc;
  const PictureRun run = runPicture(pc, handMadeGif(0, 0, 16, 16, 0, GetParam(), data));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), std::vector<uint8_t>(kScreenPixels, kBackground));
  EXPECT_EQ(run.dac[1], (machine::Rgb6{254 / 4, 48 / 4, 4 / 4}));
}

INSTANTIATE_TEST_SUITE_P(Gif, LargeMinimumCodeSize, ::testing::Values(12, 13, 15, 16, 31, 32, 255),
                         test::valueName<int>);

}  // namespace
}  // namespace morvo::test
