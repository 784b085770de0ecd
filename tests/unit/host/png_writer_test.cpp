// The capture's palette PNGs, read back by libpng: the pixels are the
// indices' colours, the palette goes up to the highest index used, and the
// pixel aspect shows the picture at 4:3.
#include "host/outputs/png_writer.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "support/harness.hpp"

namespace morvo::host {
namespace {

struct Read {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int colour_type = -1;
  int palette_entries = 0;
  png_uint_32 across = 0, down = 0;
  int unit = -1;
  std::vector<uint8_t> rgb;
};

Read readBack(const std::filesystem::path& path) {
  Read read;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return read;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return Read{};
  }
  png_init_io(png, file);
  png_read_info(png, info);
  read.width = png_get_image_width(png, info);
  read.height = png_get_image_height(png, info);
  read.colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  png_get_PLTE(png, info, &palette, &read.palette_entries);
  png_get_pHYs(png, info, &read.across, &read.down, &read.unit);
  png_set_palette_to_rgb(png);
  png_read_update_info(png, info);
  read.rgb.resize(static_cast<std::size_t>(read.width) * read.height * 3);
  for (png_uint_32 y = 0; y < read.height; ++y) {
    png_read_row(png, read.rgb.data() + static_cast<std::size_t>(y) * read.width * 3, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  read.ok = true;
  return read;
}

TEST(IndexedPng, DecodesToTheColoursOfItsIndicesAtTheAspectOfFourThree) {
  struct Case {
    std::string name;
    int width, height;
    uint8_t highest;
    png_uint_32 across, down;
  };
  const Case cases[] = {
      {"320x200", 320, 200, 255, 6, 5},
      {"640x480", 640, 480, 15, 1, 1},
      {"640x400 text", 640, 400, 7, 6, 5},
      {"one pixel of index 0", 1, 1, 0, 3, 4},
  };
  for (const Case& c : cases) {
    IndexedPicture picture{{}, {}, c.width, c.height};
    for (int i = 0; i < c.width * c.height; ++i) {
      picture.indices.push_back(static_cast<uint8_t>((i * 7 + i / c.width) % (c.highest + 1)));
    }
    picture.indices.back() = c.highest;
    for (std::size_t i = 0; i < picture.colours.size(); ++i) {
      picture.colours[i] = static_cast<uint8_t>(i * 5 + 3);
    }
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(encodeIndexedPng(picture, png, error)) << c.name << ": " << error;
    test::ScratchDirectory dir;
    ASSERT_TRUE(writePngFile(dir / "frame.png", png, error)) << error;
    const Read read = readBack(dir / "frame.png");
    ASSERT_TRUE(read.ok) << c.name;
    EXPECT_EQ(read.width, static_cast<png_uint_32>(c.width)) << c.name;
    EXPECT_EQ(read.height, static_cast<png_uint_32>(c.height)) << c.name;
    EXPECT_EQ(read.colour_type, PNG_COLOR_TYPE_PALETTE) << c.name;
    EXPECT_EQ(read.palette_entries, c.highest + 1) << c.name;
    EXPECT_EQ(read.across, c.across) << c.name;
    EXPECT_EQ(read.down, c.down) << c.name;
    EXPECT_EQ(read.unit, PNG_RESOLUTION_UNKNOWN) << c.name;
    std::vector<uint8_t> expected;
    for (const uint8_t index : picture.indices) {
      expected.insert(expected.end(), picture.colours.begin() + index * 3,
                      picture.colours.begin() + index * 3 + 3);
    }
    EXPECT_TRUE(read.rgb == expected) << c.name;
  }
}

TEST(IndexedPng, APictureShorterThanItsSizeIsRefused) {
  const IndexedPicture picture{std::vector<uint8_t>(5), {}, 3, 2};
  std::vector<uint8_t> png;
  std::string error;
  EXPECT_FALSE(encodeIndexedPng(picture, png, error));
  EXPECT_EQ(error, "no picture to write");
}

}  // namespace
}  // namespace morvo::host
