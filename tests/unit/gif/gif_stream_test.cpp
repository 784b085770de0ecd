// The picture file's structure: signature, descriptors, colour map,
// extensions, and what a file that is refused or cut short leads to.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "platform/display.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/gif/picture_run.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

using platform::EndReason;

// A 4x2 image of 4 colours, drawn by two codes each of pixel values, then the
// end code.
std::vector<uint8_t> smallImageData() {
  CodeWriter codes(2);
  codes.clear();
  for (const int pixel : {1, 2, 3, 0, 3, 2, 1, 0}) codes.code(pixel);
  codes.end();
  return codes.bytes();
}

std::vector<uint8_t> smallGif(int flags = 0x81, int background = 3) {
  GifBytes file;
  file.signature().screen(320, 200, flags, background);
  if (flags & 0x80) file.raw(rampMap(2 << (flags & 7)));
  file.image(10, 20, 4, 2, 0, 2).data(smallImageData());
  return file.bytes;
}

std::vector<Event> dacDataWrites(const RecordingTrace& trace) {
  std::vector<Event> writes;
  for (const Event& e : trace.only("out")) {
    if (e.port == 0x3C9) writes.push_back(e);
  }
  return writes;
}

struct Rejection {
  const char* name;
  std::vector<uint8_t> file;
  const char* message;
};

std::vector<Rejection> rejections() {
  const std::vector<uint8_t> data = smallImageData();
  return {
      {"GIF89a",
       GifBytes{}.signature("GIF89a").screen(4, 2, 0, 0).image(0, 0, 4, 2, 0, 2).data(data).bytes,
       "Not a GIF87a file."},
      {"LowerCase",
       GifBytes{}.signature("gif87a").screen(4, 2, 0, 0).image(0, 0, 4, 2, 0, 2).data(data).bytes,
       "Not a GIF87a file."},
      {"ReservedByte31h",
       GifBytes{}
           .signature()
           .screen(4, 2, 0x81, 0, 0x31)
           .raw(rampMap(4))
           .image(0, 0, 4, 2, 0, 2)
           .data(data)
           .bytes,
       "Bad screen descriptor."},
      {"TrailerFirst", GifBytes{}.signature().screen(4, 2, 0, 0).byte(0x3B).bytes,
       "Unknown extension type."},
      {"UnknownIntroducer",
       GifBytes{}.signature().screen(4, 2, 0, 0).extension(0xF9, {{1, 2, 3, 4}}).byte(0x2D).bytes,
       "Unknown extension type."},
      {"LocalMap",
       GifBytes{}
           .signature()
           .screen(4, 2, 0x81, 0)
           .raw(rampMap(4))
           .image(0, 0, 4, 2, 0x81, 2)
           .bytes,
       "Can't handle local colormaps."},
      {"LocalMapInterlaced",
       GifBytes{}
           .signature()
           .screen(4, 2, 0x81, 0)
           .raw(rampMap(4))
           .image(0, 0, 4, 2, 0xC0, 2)
           .bytes,
       "Can't handle local colormaps."},
  };
}

class RejectedFile : public ::testing::TestWithParam<Rejection> {};

TEST_P(RejectedFile, PrintsItsMessageAtTheTopLeftAndEnds) {
  TestPc pc;
  const PictureRun run = runPicture(pc, GetParam().file);
  EXPECT_EQ(run.reason, EndReason::failure);
  EXPECT_EQ(pc.messages, std::vector<std::string>{GetParam().message});
  const std::vector<Event> prints = pc.trace.only("print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].text, GetParam().message);
  EXPECT_EQ(prints[0].row, 1);
  EXPECT_EQ(prints[0].col, 1);
  EXPECT_TRUE(prints[0].line_end);
  EXPECT_EQ(pc.trace.only("clear").size(), 1u);
  EXPECT_TRUE(dacDataWrites(pc.trace).empty()) << "the palette was touched";
  EXPECT_EQ(pc.dir.read(gif::kPictureFileName), GetParam().file) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(Gif, RejectedFile, ::testing::ValuesIn(rejections()),
                         test::caseName<Rejection>);

TEST(GifFile, MissingIsCreatedEmptyAndRefused) {
  TestPc pc;
  const EndReason reason = pc.run([] {
    gif::resetGifState();
    platform::setMode(platform::kMode13h);
    gif::showGifPicture();
  });
  EXPECT_EQ(reason, EndReason::failure);
  EXPECT_EQ(pc.messages, std::vector<std::string>{"Not a GIF87a file."});
  ASSERT_TRUE(std::filesystem::exists(pc.dir / gif::kPictureFileName));
  EXPECT_EQ(std::filesystem::file_size(pc.dir / gif::kPictureFileName), 0u);
  const std::vector<Event> opens = pc.trace.only("open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].text, gif::kPictureFileName);
  EXPECT_EQ(opens[0].number, 1);
}

// A file cut short reads zeros from its end on; where it ends decides how
// the program ends.
struct Cut {
  const char* name;
  std::size_t length;
  EndReason reason;
  const char* message;  // a failure message, or the start of the error report
};

class CutFile : public ::testing::TestWithParam<Cut> {};

// Offsets: signature 0-5, screen descriptor 6-12, map of 4 colours 13-24,
// extension 25-33, image descriptor 34-43, code size 44, data from 45.
std::vector<uint8_t> fileToCut() {
  return GifBytes{}
      .signature()
      .screen(320, 200, 0x81, 3)
      .raw(rampMap(4))
      .extension(0xFE, {{'h', 'i', '!', '!', '!'}})
      .image(10, 20, 4, 2, 0, 2)
      .data(smallImageData())
      .bytes;
}

TEST_P(CutFile, EndsAsTheZerosAfterTheEndLeadTo) {
  TestPc pc;
  std::vector<uint8_t> file = fileToCut();
  ASSERT_EQ(file[25], 0x21);
  ASSERT_EQ(file[34], 0x2C);
  file.resize(GetParam().length);
  const PictureRun run = runPicture(pc, file);
  EXPECT_EQ(run.reason, GetParam().reason);
  ASSERT_EQ(pc.messages.size(), 1u);
  EXPECT_EQ(pc.messages[0].rfind(GetParam().message, 0), 0u) << pc.messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Gif, CutFile,
    ::testing::Values(Cut{"Empty", 0, EndReason::failure, "Not a GIF87a file."},
                      Cut{"InSignature", 4, EndReason::failure, "Not a GIF87a file."},
                      Cut{"InScreenDescriptor", 9, EndReason::failure, "Unknown extension type."},
                      Cut{"BeforeReservedByte", 12, EndReason::failure, "Unknown extension type."},
                      Cut{"InColourMap", 18, EndReason::failure, "Unknown extension type."},
                      Cut{"BeforeIntroducer", 25, EndReason::failure, "Unknown extension type."},
                      Cut{"InExtensionLabel", 26, EndReason::failure, "Unknown extension type."},
                      Cut{"InExtensionData", 30, EndReason::failure, "Unknown extension type."},
                      Cut{"AfterExtension", 34, EndReason::failure, "Unknown extension type."},
                      Cut{"InImageDescriptor", 39, EndReason::error, "Illegal function call"},
                      Cut{"BeforeCodeSize", 44, EndReason::error, "Illegal function call"},
                      Cut{"BeforeData", 45, EndReason::error, "Illegal function call"},
                      Cut{"InData", 47, EndReason::error, "Illegal function call"}),
    test::caseName<Cut>);

TEST(GifPalette, TwoColourMapWritesTwoEntriesDividedByFour) {
  TestPc pc;
  const std::vector<uint8_t> map{255, 4, 3, 0, 128, 63};
  const std::vector<uint8_t> file = GifBytes{}
                                        .signature()
                                        .screen(320, 200, 0x80, 1)
                                        .raw(map)
                                        .image(0, 0, 1, 1, 0, 2)
                                        .data(CodeWriter(2).clear().code(0).end().bytes())
                                        .bytes;
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  machine::Palette expected = machine::defaultPalette256();
  expected[0] = {63, 1, 0};
  expected[1] = {0, 32, 15};
  EXPECT_EQ(run.dac, expected);

  std::vector<int> written;
  for (const Event& e : dacDataWrites(pc.trace)) written.push_back(e.value);
  EXPECT_EQ(written, (std::vector<int>{63, 1, 0, 0, 32, 15}));
  std::vector<std::pair<int, int>> indices;
  for (const Event& e : pc.trace.only("out")) {
    if (e.port == 0x3C7 || e.port == 0x3C8) indices.emplace_back(e.port, e.value);
  }
  EXPECT_EQ(indices, (std::vector<std::pair<int, int>>{{0x3C7, 0}, {0x3C8, 0}}));
}

TEST(GifPalette, FullMapWritesAll256Entries) {
  TestPc pc;
  GifPicture picture;
  picture.width = 16;
  picture.height = 16;
  for (int i = 0; i < 256; ++i) picture.pixels.push_back(static_cast<uint8_t>(i));
  const std::vector<uint8_t> file = encodeWithGiflib(picture);
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(file[10] & 0x87, 0x87);
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.dac, expectedDac(decodeWithGiflib(file)));
  EXPECT_EQ(dacDataWrites(pc.trace).size(), 768u);
}

TEST(GifPalette, WithoutMapKeepsTheDefaultAndStillFillsTheBackground) {
  TestPc pc;
  const PictureRun run = runPicture(pc, smallGif(0x01, 77));
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.dac, machine::defaultPalette256());
  EXPECT_TRUE(dacDataWrites(pc.trace).empty());
  EXPECT_EQ(run.at(0, 0), 77);
  EXPECT_EQ(run.at(319, 199), 77);
  EXPECT_EQ(run.at(10, 20), 1);
  EXPECT_EQ(run.at(13, 21), 0);
}

TEST(GifStream, SkipsExtensionsOfAnySize) {
  TestPc pc;
  const std::vector<uint8_t> plain = encodeWithGiflib(patternPicture(4, 7, 9, 30, 20, false, 2, 1));
  ASSERT_FALSE(plain.empty());
  const std::size_t image_at = 13 + 3 * 16;
  ASSERT_EQ(plain[image_at], 0x2C);
  std::vector<uint8_t> file(plain.begin(), plain.begin() + image_at);
  const std::vector<uint8_t> extensions =
      GifBytes{}
          .extension(0xFE, {{'a', 'b', 'c'}, std::vector<uint8_t>(255, 0x2C), {0x3B}})
          .extension(0x01, {})
          .bytes;
  file.insert(file.end(), extensions.begin(), extensions.end());
  file.insert(file.end(), plain.begin() + image_at, plain.end());

  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), expectedScreen(decodeWithGiflib(plain)));
}

TEST(GifStream, LogicalScreenSizeChangesNothing) {
  TestPc pc;
  GifPicture picture = patternPicture(8, 0, 0, 400, 230, false, 200, 1);
  picture.screen_width = 640;
  picture.screen_height = 480;
  const std::vector<uint8_t> file = encodeWithGiflib(picture);
  ASSERT_FALSE(file.empty());
  const PictureRun run = runPicture(pc, file);
  ASSERT_EQ(run.reason, EndReason::normal);
  EXPECT_EQ(run.screen(), expectedScreen(decodeWithGiflib(file)));
}

}  // namespace
}  // namespace morvo::test
