// The code reader on its own: codes packed least significant bit first
// across bytes and sub-blocks, at widths the caller changes between codes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gif/code_reader.hpp"
#include "gif/gif_state.hpp"
#include "platform/files.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"
#include "unit/gif/gif_files.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

using platform::EndReason;

struct ReadCode {
  int code = 0;
  int bits_left = 0;
};

struct Reading {
  EndReason reason = EndReason::normal;
  std::vector<ReadCode> codes;
};

// The picture file opened and the reader set up as the picture step sets it
// up before the image data.
void startReading() {
  gif::resetGifState();
  gif::fillCodeTables();
  platform::openBinaryFile(gif::kPictureFileName, gif::kPictureFileNumber);
  gif::CodeReader& reader = gif::gifState.reader;
  reader.bitsLeft = 0;
  reader.subBlockLength = 0;
  reader.subBlockPosition = 1;
}

// Reads one code per entry of `widths` from a file that holds only image
// data.
Reading readCodes(const std::vector<uint8_t>& file, const std::vector<int>& widths) {
  TestPc pc;
  pc.dir.write(gif::kPictureFileName, file);
  Reading reading;
  reading.reason = pc.run([&] {
    startReading();
    const gif::CodeReader& reader = gif::gifState.reader;
    for (const int width : widths) {
      gif::gifState.lzw.codeSize = static_cast<int16_t>(width);
      gif::gifState.lzw.maxCode = static_cast<int16_t>((1 << width) - 1);
      const int code = gif::readCode();
      reading.codes.push_back({code, reader.bitsLeft});
    }
  });
  return reading;
}

std::vector<uint8_t> inSubBlocks(const std::vector<uint8_t>& data, std::size_t block_size = 255) {
  return GifBytes{}.data(data, block_size).bytes;
}

TEST(CodeReader, TakesTheLowBitsFirst) {
  const Reading reading = readCodes(inSubBlocks({0x8C, 0x2D, 0x01}), {9, 9});
  ASSERT_EQ(reading.reason, EndReason::normal);
  ASSERT_EQ(reading.codes.size(), 2u);
  EXPECT_EQ(reading.codes[0].code, 0x18C);
  EXPECT_EQ(reading.codes[0].bits_left, 7);
  // The top seven bits of 2Dh, then the low two bits of 01h.
  EXPECT_EQ(reading.codes[1].code, 0x16 | 0x01 << 7);
  EXPECT_EQ(reading.codes[1].bits_left, 6);
}

struct WidthCase {
  const char* name;
  std::vector<int> widths;
  std::vector<int> bits_left;
};

class CodeWidths : public ::testing::TestWithParam<WidthCase> {};

// Codes of all ones between codes of zeros show exactly which bits each code
// took.
TEST_P(CodeWidths, TakeOneTwoOrThreeBytes) {
  const WidthCase& c = GetParam();
  CodeWriter writer(2);
  std::vector<int> expected;
  for (std::size_t i = 0; i < c.widths.size(); ++i) {
    const int code = i % 2 ? (1 << c.widths[i]) - 1 : 0x5A5 & ((1 << c.widths[i]) - 1);
    writer.put(code, c.widths[i]);
    expected.push_back(code);
  }
  const Reading reading = readCodes(inSubBlocks(writer.bytes()), c.widths);
  ASSERT_EQ(reading.reason, EndReason::normal);
  ASSERT_EQ(reading.codes.size(), c.widths.size());
  for (std::size_t i = 0; i < c.widths.size(); ++i) {
    EXPECT_EQ(reading.codes[i].code, expected[i]) << "code " << i;
    EXPECT_EQ(reading.codes[i].bits_left, c.bits_left[i]) << "code " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gif, CodeWidths,
    ::testing::Values(
        // Two 12-bit codes end on a byte boundary; the next starts a fresh byte.
        WidthCase{"EndsOnByteBoundary", {12, 12, 3}, {4, 0, 5}},
        // One bit left: that bit, a whole byte, three bits of the next.
        WidthCase{"TwelveFromOneBit", {7, 12, 5}, {1, 5, 0}},
        // Four bits left: exactly one more byte.
        WidthCase{"TwelveFromFourBits", {4, 12, 8}, {4, 0, 0}},
        WidthCase{
            "WidthsGrowing", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {5, 1, 4, 6, 7, 7, 6, 4, 1, 5}},
        WidthCase{"SingleBits", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {7, 6, 5, 4, 3, 2, 1, 0, 7}}),
    caseName<WidthCase>);

class SubBlockSizes : public ::testing::TestWithParam<std::size_t> {};

// Sub-block boundaries are invisible: the same codes come out of the same
// bits however they are cut into sub-blocks, sub-blocks of one byte
// included.
TEST_P(SubBlockSizes, DoNotChangeTheCodes) {
  CodeWriter writer(2);
  std::vector<int> widths;
  std::vector<int> expected;
  uint32_t state = 7;
  for (int i = 0; i < 400; ++i) {
    state = state * 1103515245u + 12345u;
    const int width = 3 + static_cast<int>((state >> 8) % 10);
    const int code = static_cast<int>((state >> 12) & ((1u << width) - 1));
    writer.put(code, width);
    widths.push_back(width);
    expected.push_back(code);
  }
  const Reading reading = readCodes(inSubBlocks(writer.bytes(), GetParam()), widths);
  ASSERT_EQ(reading.reason, EndReason::normal);
  std::vector<int> codes;
  for (const ReadCode& c : reading.codes) codes.push_back(c.code);
  EXPECT_EQ(codes, expected);
}

INSTANTIATE_TEST_SUITE_P(Gif, SubBlockSizes, ::testing::Values(1, 2, 3, 7, 254, 255),
                         valueName<std::size_t>);

struct EmptySubBlockCase {
  const char* name;
  std::vector<uint8_t> file;
  int codes_before_error;
};

class EmptySubBlock : public ::testing::TestWithParam<EmptySubBlockCase> {};

TEST_P(EmptySubBlock, StopsTheProgramWithIllegalFunctionCall) {
  TestPc pc;
  pc.dir.write(gif::kPictureFileName, GetParam().file);
  int codes_read = 0;
  const EndReason reason = pc.run([&codes_read] {
    startReading();
    gif::gifState.lzw.codeSize = 8;
    gif::gifState.lzw.maxCode = 255;
    for (int i = 0; i < 100; ++i) {
      gif::readCode();
      ++codes_read;
    }
  });
  EXPECT_EQ(reason, EndReason::error);
  EXPECT_EQ(codes_read, GetParam().codes_before_error);
  ASSERT_EQ(pc.messages.size(), 1u);
  EXPECT_EQ(pc.messages[0].rfind("Illegal function call in module ", 0), 0u) << pc.messages[0];
}

INSTANTIATE_TEST_SUITE_P(Gif, EmptySubBlock,
                         ::testing::Values(EmptySubBlockCase{"Terminator", {2, 0xAA, 0xBB, 0}, 2},
                                           EmptySubBlockCase{"TerminatorFirst", {0, 1, 2, 3}, 0},
                                           // Past the end of the file the length reads as 0.
                                           EmptySubBlockCase{"FileEnds", {3, 0x11, 0x22, 0x33}, 3},
                                           EmptySubBlockCase{"FileEndsInSubBlock", {5, 0x11}, 5}),
                         caseName<EmptySubBlockCase>);

}  // namespace
}  // namespace morvo::test
