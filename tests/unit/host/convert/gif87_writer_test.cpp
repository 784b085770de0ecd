// The GIF87a writer against two decoders: giflib reads back exactly the
// picture written, and the presentation's own picture step draws it.

#include "host/convert/gif87_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/convert/picture_check.hpp"
#include "support/case_name.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/gif/picture_run.hpp"

namespace morvo::host::convert {
namespace {

using test::PrintTo;

struct WriterCase {
  const char* name;
  int width;
  int height;
  int colours;
  enum class Pixels { pattern, noise, flat } pixels;
};

// Noise fills the 4096-entry table again and again; a flat picture makes
// the longest strings; 1 to 4 colours take the smallest code size.
const WriterCase kWriterCases[] = {
    {"screen_256_pattern", 320, 200, 256, WriterCase::Pixels::pattern},
    {"screen_256_noise", 320, 200, 256, WriterCase::Pixels::noise},
    {"screen_flat", 320, 200, 1, WriterCase::Pixels::flat},
    {"screen_2_colours", 320, 200, 2, WriterCase::Pixels::pattern},
    {"screen_3_colours", 320, 200, 3, WriterCase::Pixels::pattern},
    {"screen_17_colours", 320, 200, 17, WriterCase::Pixels::noise},
    {"one_pixel", 1, 1, 1, WriterCase::Pixels::flat},
    {"odd_small", 7, 3, 5, WriterCase::Pixels::noise},
    {"wide_noise", 1000, 90, 256, WriterCase::Pixels::noise},
};

IndexedPicture pictureOf(const WriterCase& c) {
  IndexedPicture picture;
  picture.width = c.width;
  picture.height = c.height;
  const std::vector<uint8_t> ramp = test::rampMap(c.colours);
  for (int i = 0; i < c.colours; ++i) {
    const auto at = static_cast<std::size_t>(3 * i);
    picture.palette.push_back({ramp[at], ramp[at + 1], ramp[at + 2]});
  }
  const auto count = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
  switch (c.pixels) {
    case WriterCase::Pixels::pattern:
      picture.pixels = test::patternPixels(c.width, c.height, c.colours);
      break;
    case WriterCase::Pixels::noise:
      picture.pixels = test::noisePixels(count, 7);
      for (uint8_t& p : picture.pixels) p = static_cast<uint8_t>(p % c.colours);
      break;
    case WriterCase::Pixels::flat:
      picture.pixels.assign(count, static_cast<uint8_t>(c.colours - 1));
      break;
  }
  picture.background = static_cast<uint8_t>(c.colours - 1);
  return picture;
}

class GifWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(GifWriter, GiflibReadsBackThePictureAsWritten) {
  const IndexedPicture picture = pictureOf(GetParam());
  const std::vector<uint8_t> file = gif87File(picture);
  ASSERT_GE(file.size(), 13u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");

  const test::GiflibPicture read = test::decodeWithGiflib(file);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.width, picture.width);
  EXPECT_EQ(read.height, picture.height);
  EXPECT_EQ(read.left, 0);
  EXPECT_EQ(read.top, 0);
  EXPECT_EQ(read.background, picture.background);
  EXPECT_TRUE(read.raster == picture.pixels) << "giflib decodes other indices";
  ASSERT_GE(read.map.size(), picture.palette.size());
  EXPECT_EQ(read.map.size() & (read.map.size() - 1), 0u) << "a map of a power of two";
  for (std::size_t i = 0; i < read.map.size(); ++i) {
    const Rgb expected = i < picture.palette.size() ? picture.palette[i] : Rgb{};
    EXPECT_EQ((Rgb{read.map[i].Red, read.map[i].Green, read.map[i].Blue}), expected)
        << "colour " << i;
  }
}

TEST_P(GifWriter, HoldsOneImageWithoutLocalMapOrExtension) {
  const std::vector<uint8_t> file = gif87File(pictureOf(GetParam()));
  struct Source {
    const std::vector<uint8_t>* file;
    std::size_t at;
  } source{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(
      &source,
      [](GifFileType* g, GifByteType* into, int length) {
        auto* s = static_cast<Source*>(g->UserData);
        const std::size_t n = std::min(static_cast<std::size_t>(length), s->file->size() - s->at);
        std::memcpy(into, s->file->data() + s->at, n);
        s->at += n;
        return static_cast<int>(n);
      },
      &error);
  ASSERT_NE(gif, nullptr);
  const bool slurped = DGifSlurp(gif) == GIF_OK;
  const int images = gif->ImageCount;
  const int extensions = gif->ExtensionBlockCount;
  const bool local_map = images > 0 && gif->SavedImages[0].ImageDesc.ColorMap != nullptr;
  const bool interlaced = images > 0 && gif->SavedImages[0].ImageDesc.Interlace;
  DGifCloseFile(gif, &error);
  ASSERT_TRUE(slurped);
  EXPECT_EQ(images, 1);
  EXPECT_EQ(extensions, 0);
  EXPECT_FALSE(local_map);
  EXPECT_FALSE(interlaced);
  EXPECT_EQ(source.at, file.size()) << "giflib stops at the trailer, the file's last byte";
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifWriter, ::testing::ValuesIn(kWriterCases),
                         test::caseName<WriterCase>);

class GifWriterOnScreen : public ::testing::TestWithParam<WriterCase> {};

TEST_P(GifWriterOnScreen, ThePresentationDrawsThePictureInItsColours) {
  const IndexedPicture picture = pictureOf(GetParam());
  const std::vector<uint8_t> file = gif87File(picture);
  EXPECT_TRUE(checkPicture(file).accepted);

  test::TestPc pc;
  const test::PictureRun run = test::runPicture(pc, file);
  EXPECT_EQ(run.reason, platform::EndReason::normal);
  EXPECT_TRUE(run.screen() == picture.pixels) << "the frame buffer holds other indices";
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    const Rgb& c = picture.palette[i];
    EXPECT_EQ(run.dac[i].r, c.r >> 2) << "colour " << i;
    EXPECT_EQ(run.dac[i].g, c.g >> 2) << "colour " << i;
    EXPECT_EQ(run.dac[i].b, c.b >> 2) << "colour " << i;
  }
}

const WriterCase kScreenCases[] = {kWriterCases[0], kWriterCases[1], kWriterCases[2],
                                   kWriterCases[3], kWriterCases[4], kWriterCases[5]};

INSTANTIATE_TEST_SUITE_P(Screens, GifWriterOnScreen, ::testing::ValuesIn(kScreenCases),
                         test::caseName<WriterCase>);

}  // namespace
}  // namespace morvo::host::convert
