#include "host/sdl/sharp_scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/live/changed_area.hpp"
#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

// A picture of colour indices and the colours they stand for.
struct Indexed {
  std::vector<uint8_t> indices;
  std::array<uint8_t, 768> colours{};

  // Each pixel's colour, 3 bytes.
  std::vector<uint8_t> rgb() const {
    std::vector<uint8_t> out;
    for (const uint8_t index : indices) {
      out.insert(out.end(), colours.begin() + index * 3, colours.begin() + index * 3 + 3);
    }
    return out;
  }
};

// Colour i is red 250 in the upper half of the indices and 10 in the
// lower, and each of its green and blue belongs to no other index.
std::array<uint8_t, 768> distinctColours() {
  std::array<uint8_t, 768> colours{};
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i * 3] = i >= 128 ? 250 : 10;
    colours[i * 3 + 1] = static_cast<uint8_t>(255 - i);
    colours[i * 3 + 2] = static_cast<uint8_t>(i * 37);
  }
  return colours;
}

// Neighbouring pixels differ in every component, so any blend shows: red
// is 250 and 10 as on a checkerboard.
Indexed checkerboard(ViewSize size) {
  Indexed picture{{}, distinctColours()};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const bool on = (x + y) % 2 == 0;
      picture.indices.push_back(static_cast<uint8_t>((on ? 128 : 0) + (x * 7 + y * 11) % 128));
    }
  }
  return picture;
}

struct Scaled {
  std::vector<uint32_t> pixels;
  int width = 0;

  uint8_t component(int x, int y, int shift) const {
    return static_cast<uint8_t>(
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] >>
        shift);
  }
};

Scaled scaled(const Indexed& picture, ViewSize from, ViewSize to, PixelLayout layout = {}) {
  Scaled out{std::vector<uint32_t>(static_cast<std::size_t>(to.width) *
                                   static_cast<std::size_t>(to.height)),
             to.width};
  SharpScaler scaler;
  scaler.scale(picture.indices, pixelPalette(picture.colours, layout), from, to,
               reinterpret_cast<uint8_t*>(out.pixels.data()),
               static_cast<std::size_t>(to.width) * 4);
  return out;
}

// The definition, step by step in floating point: blow the picture up by
// whole pixels, then sample it linearly at every target pixel's centre with
// the edges clamped, as a graphics card's linear filter does.
double reference(const std::vector<uint8_t>& rgb, ViewSize from, ViewSize to, int x, int y,
                 int component) {
  const ViewSize big = sharpPrescale(from, to);
  const int kx = big.width / from.width;
  const int ky = big.height / from.height;
  const auto texel = [&](int tx, int ty) {
    tx = std::clamp(tx, 0, big.width - 1);
    ty = std::clamp(ty, 0, big.height - 1);
    const std::size_t at =
        (static_cast<std::size_t>(ty / ky) * static_cast<std::size_t>(from.width) +
         static_cast<std::size_t>(tx / kx)) *
        3;
    return static_cast<double>(rgb[at + static_cast<std::size_t>(component)]);
  };
  const double u = (x + 0.5) * big.width / to.width - 0.5;
  const double v = (y + 0.5) * big.height / to.height - 0.5;
  const int u0 = static_cast<int>(std::floor(u));
  const int v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0;
  const double fv = v - v0;
  const double top = texel(u0, v0) * (1 - fu) + texel(u0 + 1, v0) * fu;
  const double bottom = texel(u0, v0 + 1) * (1 - fu) + texel(u0 + 1, v0 + 1) * fu;
  return top * (1 - fv) + bottom * fv;
}

struct ScaleCase {
  const char* name;
  ViewSize from;
  ViewSize to;
};

// One direction's sampling in the scaler's own integers: for each target
// pixel, the source pixel and the weight out of 256 of the next one.
std::vector<std::pair<int, int>> exactTaps(int from, int to) {
  const int64_t prescaled = sharpPrescale({from, from}, {to, to}).width;
  const int64_t factor = prescaled / from;
  std::vector<std::pair<int, int>> taps;
  for (int64_t x = 0; x < to; ++x) {
    const int64_t numerator = (2 * x + 1) * prescaled - to;
    const int64_t texel = numerator / (2 * to);
    const int64_t fraction = numerator % (2 * to);
    const int64_t first = texel / factor;
    const int64_t second = std::min(texel + 1, prescaled - 1) / factor;
    const int64_t weight = first == second ? 0 : (fraction * 256 + to) / (2 * to);
    taps.emplace_back(static_cast<int>(first), static_cast<int>(weight));
  }
  return taps;
}

uint32_t exactBlend(uint32_t a, uint32_t b, int weight) {
  return (a * static_cast<uint32_t>(256 - weight) + b * static_cast<uint32_t>(weight) + 128) >> 8;
}

// The scaled picture made pixel by pixel, as the scaler is to make it
// whatever shortcut it takes: across first, then down.
std::vector<uint32_t> exactlyScaled(const std::vector<uint8_t>& rgb, ViewSize from, ViewSize to,
                                    PixelLayout layout) {
  const auto columns = exactTaps(from.width, to.width);
  const auto rows = exactTaps(from.height, to.height);
  const auto component = [&](int x, int y, int c) {
    return static_cast<uint32_t>(
        rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) +
             static_cast<std::size_t>(x)) *
                3 +
            static_cast<std::size_t>(c)]);
  };
  const auto across = [&](int x, int y, int c) {
    const auto [first, weight] = columns[static_cast<std::size_t>(x)];
    return weight == 0 ? component(first, y, c)
                       : exactBlend(component(first, y, c), component(first + 1, y, c), weight);
  };
  const int shifts[] = {layout.red_shift, layout.green_shift, layout.blue_shift};
  std::vector<uint32_t> out;
  for (int y = 0; y < to.height; ++y) {
    const auto [first, weight] = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < to.width; ++x) {
      uint32_t pixel = layout.opaque_bits;
      for (int c = 0; c < 3; ++c) {
        const uint32_t value =
            weight == 0 ? across(x, first, c)
                        : exactBlend(across(x, first, c), across(x, first + 1, c), weight);
        pixel |= value << shifts[c];
      }
      out.push_back(pixel);
    }
  }
  return out;
}

class SharpScalerExactly : public testing::TestWithParam<ScaleCase> {};

// Every shortcut (a source pixel repeated as one run, rows copied from the
// row above) gives the bytes of the pixel-by-pixel scale, whole or in part.
TEST_P(SharpScalerExactly, GivesTheBytesOfThePixelByPixelScale) {
  const auto [name, from, to] = GetParam();
  const Indexed picture = checkerboard(from);
  const PixelLayout layout{0, 8, 16, 0xFF000000u};
  const PixelPalette palette = pixelPalette(picture.colours, layout);
  const std::vector<uint32_t> expected = exactlyScaled(picture.rgb(), from, to, layout);
  EXPECT_TRUE(scaled(picture, from, to, layout).pixels == expected);
  // A part redrawn onto a picture scaled before.
  Indexed before = picture;
  std::reverse(before.indices.begin(), before.indices.end());
  Scaled out = scaled(before, from, to, layout);
  SharpScaler scaler;
  const std::size_t pitch = static_cast<std::size_t>(to.width) * 4;
  auto* bytes = reinterpret_cast<uint8_t*>(out.pixels.data());
  scaler.scale(before.indices, palette, from, to, bytes, pitch);
  const ViewRect drawn = scaler.rescale(picture.indices, palette, from, to, bytes, pitch,
                                        {from.width / 3, from.height / 4, from.width / 2 + 1, 3});
  for (int y = drawn.y; y < drawn.y + drawn.height; ++y) {
    for (int x = drawn.x; x < drawn.x + drawn.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(to.width) +
                             static_cast<std::size_t>(x);
      ASSERT_EQ(out.pixels[at], expected[at]) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SizesAndScales, SharpScalerExactly,
                         testing::Values(ScaleCase{"320x200To1280x960", {320, 200}, {1280, 960}},
                                         ScaleCase{"320x200To1600x1200", {320, 200}, {1600, 1200}},
                                         ScaleCase{"320x200To960x720", {320, 200}, {960, 720}},
                                         ScaleCase{"320x200To1440x1080", {320, 200}, {1440, 1080}},
                                         ScaleCase{"320x200To933x700", {320, 200}, {933, 700}},
                                         ScaleCase{"320x200To320x240", {320, 200}, {320, 240}},
                                         ScaleCase{"640x480To1280x960", {640, 480}, {1280, 960}},
                                         ScaleCase{"640x480To1920x1440", {640, 480}, {1920, 1440}},
                                         ScaleCase{"640x480To1440x1080", {640, 480}, {1440, 1080}},
                                         ScaleCase{"640x480To400x300", {640, 480}, {400, 300}},
                                         ScaleCase{"640x400To1280x960", {640, 400}, {1280, 960}},
                                         ScaleCase{"640x400To853x640", {640, 400}, {853, 640}}),
                         test::caseName<ScaleCase>);

class SharpScalerMatches : public testing::TestWithParam<ScaleCase> {};

TEST_P(SharpScalerMatches, TheWholePixelBlowUpFilteredLinearly) {
  const auto [name, from, to] = GetParam();
  const Indexed picture = checkerboard(from);
  const std::vector<uint8_t> rgb = picture.rgb();
  const Scaled out = scaled(picture, from, to);
  const int shifts[] = {16, 8, 0};
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Two 8-bit roundings, one per direction.
        ASSERT_NEAR(out.component(x, y, shifts[c]), reference(rgb, from, to, x, y, c), 2.0)
            << x << "," << y << " component " << c;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpScalerMatches,
                         testing::Values(ScaleCase{"320x200To960x720", {320, 200}, {960, 720}},
                                         ScaleCase{"640x400To960x720", {640, 400}, {960, 720}},
                                         ScaleCase{"640x480To1440x1080", {640, 480}, {1440, 1080}},
                                         ScaleCase{"640x480To933x700", {640, 480}, {933, 700}},
                                         ScaleCase{"320x200To1600x1200", {320, 200}, {1600, 1200}},
                                         ScaleCase{"640x480To400x300", {640, 480}, {400, 300}}),
                         test::caseName<ScaleCase>);

TEST(SharpScaler, AWholeMultipleIsPlainPixelRepetition) {
  const ViewSize from{320, 200};
  const ViewSize to{1600, 1200};
  const Indexed picture = checkerboard(from);
  const std::vector<uint8_t> rgb = picture.rgb();
  const Scaled out = scaled(picture, from, to);
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      const std::size_t at =
          (static_cast<std::size_t>(y / 6) * static_cast<std::size_t>(from.width) +
           static_cast<std::size_t>(x / 5)) *
          3;
      ASSERT_EQ(out.component(x, y, 16), rgb[at]) << x << "," << y;
      ASSERT_EQ(out.component(x, y, 8), rgb[at + 1]) << x << "," << y;
      ASSERT_EQ(out.component(x, y, 0), rgb[at + 2]) << x << "," << y;
    }
  }
}

TEST(SharpScaler, BlendsOnlyAtTheSeamsBetweenPixels) {
  // 320 columns into 960 are whole; 200 rows into 720 are not: of the 720
  // rows at most one per seam (199 of them) may be a blend.
  const ViewSize from{320, 200};
  const ViewSize to{960, 720};
  const Scaled out = scaled(checkerboard(from), from, to);
  int blended_rows = 0;
  for (int y = 0; y < to.height; ++y) {
    const uint8_t red = out.component(0, y, 16);
    if (red != 250 && red != 10) ++blended_rows;
    for (int x = 0; x < to.width; ++x) {
      const uint8_t here = out.component(x, y, 16);
      ASSERT_TRUE((here == 250 || here == 10) == (red == 250 || red == 10)) << x << "," << y;
    }
  }
  EXPECT_GT(blended_rows, 0);
  EXPECT_LE(blended_rows, 199);
}

TEST(SharpScaler, PlacesComponentsAsTheLayoutSays) {
  Indexed picture{{7}, {}};
  picture.colours[21] = 0x11;
  picture.colours[22] = 0x22;
  picture.colours[23] = 0x33;
  const Scaled out = scaled(picture, {1, 1}, {2, 2}, {0, 8, 16, 0xFF000000u});
  EXPECT_EQ(out.pixels, std::vector<uint32_t>(4, 0xFF332211u));
}

TEST(SharpScaler, WritesInsideTheTargetRowsOnly) {
  // The target is a letterbox inside a wider surface: the pitch is larger
  // than a row, and what lies beside the box stays. Rows long enough to be
  // written a cache line at a time start and end inside a line.
  struct Box {
    ViewSize from;
    ViewSize to;
    std::size_t pitch;
    std::size_t left_bytes;
  };
  for (const Box& box :
       {Box{{4, 3}, {8, 6}, 12 * 4, 8}, Box{{40, 30}, {200, 150}, 1001 * 4, 13 * 4},
        Box{{40, 30}, {173, 97}, 250 * 4, 4}}) {
    const auto rows = static_cast<std::size_t>(box.to.height) + 2;
    std::vector<uint8_t> surface(box.pitch * rows, 0xEE);
    SharpScaler scaler;
    const Indexed picture = checkerboard(box.from);
    scaler.scale(picture.indices, pixelPalette(picture.colours, {}), box.from, box.to,
                 surface.data() + box.pitch + box.left_bytes, box.pitch);
    const std::size_t right_bytes = box.left_bytes + static_cast<std::size_t>(box.to.width) * 4;
    for (std::size_t row = 0; row < rows; ++row) {
      for (std::size_t byte = 0; byte < box.pitch; ++byte) {
        const bool inside = row >= 1 && row <= static_cast<std::size_t>(box.to.height) &&
                            byte >= box.left_bytes && byte < right_bytes;
        if (!inside) {
          ASSERT_EQ(surface[row * box.pitch + byte], 0xEE) << row << "," << byte;
        }
      }
    }
    // And inside, the scaled picture.
    std::vector<uint8_t> packed;
    for (std::size_t row = 1; row <= static_cast<std::size_t>(box.to.height); ++row) {
      packed.insert(packed.end(),
                    surface.begin() + static_cast<long>(row * box.pitch + box.left_bytes),
                    surface.begin() + static_cast<long>(row * box.pitch + right_bytes));
    }
    std::vector<uint32_t> pixels(packed.size() / 4);
    std::memcpy(pixels.data(), packed.data(), packed.size());
    EXPECT_TRUE(pixels == exactlyScaled(picture.rgb(), box.from, box.to, {}))
        << box.to.width << "x" << box.to.height;
  }
}

TEST(SharpScaler, WritesNothingForPixelsThatDoNotFitTheSize) {
  std::vector<uint32_t> out(16, 0xDEADBEEF);
  SharpScaler scaler;
  const PixelPalette palette = pixelPalette(distinctColours(), {});
  scaler.scale(std::vector<uint8_t>(3), palette, {2, 2}, {4, 4},
               reinterpret_cast<uint8_t*>(out.data()), 16);
  scaler.scale(checkerboard({2, 2}).indices, palette, {2, 2}, {0, 4},
               reinterpret_cast<uint8_t*>(out.data()), 16);
  EXPECT_EQ(out, std::vector<uint32_t>(16, 0xDEADBEEF));
}

TEST(SharpScaler, ANewPictureOfTheSameSizeIsScaledAfresh) {
  SharpScaler scaler;
  std::vector<uint32_t> out(4);
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  PixelPalette palette{};
  palette[1] = 0x010203u;
  palette[2] = 0x040506u;
  scaler.scale({1}, palette, {1, 1}, {2, 2}, bytes, 8);
  scaler.scale({2}, palette, {1, 1}, {2, 2}, bytes, 8);
  EXPECT_EQ(out, std::vector<uint32_t>(4, 0x040506u));
}

struct RescaleCase {
  const char* name;
  ViewSize from;
  ViewSize to;
  ViewRect changed;
};

class SharpScalerRescales : public testing::TestWithParam<RescaleCase> {};

// Scaling only what changed onto the last picture's scale must give the
// scale of the new picture, seams at the changed part's edges included.
TEST_P(SharpScalerRescales, OntoTheLastPictureAsAWholeScaleOfTheNewOne) {
  const RescaleCase& c = GetParam();
  const Indexed before = checkerboard(c.from);
  Indexed after = before;
  for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
    for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x) {
      uint8_t& index =
          after.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.from.width) +
                        static_cast<std::size_t>(x)];
      index = static_cast<uint8_t>(255 - index);
    }
  }
  Scaled out{std::vector<uint32_t>(static_cast<std::size_t>(c.to.width) *
                                   static_cast<std::size_t>(c.to.height)),
             c.to.width};
  SharpScaler scaler;
  const std::size_t pitch = static_cast<std::size_t>(c.to.width) * 4;
  const PixelPalette palette = pixelPalette(before.colours, {});
  scaler.scale(before.indices, palette, c.from, c.to, reinterpret_cast<uint8_t*>(out.pixels.data()),
               pitch);
  const ViewRect drawn =
      scaler.rescale(after.indices, palette, c.from, c.to,
                     reinterpret_cast<uint8_t*>(out.pixels.data()), pitch, c.changed);
  EXPECT_TRUE(out.pixels == scaled(after, c.from, c.to).pixels);
  EXPECT_GE(drawn.x, 0);
  EXPECT_GE(drawn.y, 0);
  EXPECT_LE(drawn.x + drawn.width, c.to.width);
  EXPECT_LE(drawn.y + drawn.height, c.to.height);
  if (c.changed.width > 0) {
    EXPECT_GT(drawn.width * drawn.height, 0);
    // Far less than the whole target, where only a little changed.
    EXPECT_LT(drawn.width * drawn.height * 4, c.to.width * c.to.height);
  } else {
    EXPECT_EQ(drawn.width * drawn.height, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SharpScalerRescales,
    testing::Values(RescaleCase{"TopLeftPixel", {320, 200}, {933, 700}, {0, 0, 1, 1}},
                    RescaleCase{"BlockAcrossSeams", {320, 200}, {933, 700}, {101, 57, 49, 49}},
                    RescaleCase{"BottomRightEdge", {320, 200}, {933, 700}, {300, 190, 20, 10}},
                    RescaleCase{"WholeMultiple", {320, 200}, {960, 720}, {10, 20, 30, 40}},
                    RescaleCase{"ScaledDown", {640, 480}, {400, 300}, {200, 100, 61, 33}},
                    RescaleCase{"Nothing", {320, 200}, {933, 700}, {5, 5, 0, 0}}),
    test::caseName<RescaleCase>);

// A picture changed in blocks of pixels, each block at (x, y) of the given
// size moved one row down as the melt moves it.
struct Block {
  int x;
  int y;
  int width;
  int height;
};

struct PatternCase {
  const char* name;
  ViewSize from;
  ViewSize to;
  std::vector<Block> blocks;
  // At least this many rectangles: the blocks apart are drawn apart.
  std::size_t least_areas;
};

Indexed movedDown(Indexed picture, ViewSize size, const Block& block) {
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
           static_cast<std::size_t>(x);
  };
  for (int y = std::min(block.y + block.height, size.height - 1); y > block.y; --y) {
    for (int x = block.x; x < std::min(block.x + block.width, size.width); ++x) {
      picture.indices[at(x, y)] = picture.indices[at(x, y - 1)];
    }
  }
  return picture;
}

class SharpScalerRedrawsThePatterns : public testing::TestWithParam<PatternCase> {};

// The window's redraw: the changed areas of the record, each scaled onto the
// last picture's scale, give the plain scale of the new picture whole.
TEST_P(SharpScalerRedrawsThePatterns, FromTheChangedAreasAsAFullRedraw) {
  const PatternCase& c = GetParam();
  const PixelLayout layout{16, 8, 0, 0xFF000000u};
  const Indexed before = checkerboard(c.from);
  Indexed after = before;
  for (const Block& block : c.blocks) after = movedDown(after, c.from, block);
  const std::vector<ViewRect> areas = changedAreas(before.rgb(), after.rgb(), c.from, 8);
  EXPECT_GE(areas.size(), c.least_areas);
  const PixelPalette palette = pixelPalette(before.colours, layout);
  Scaled out = scaled(before, c.from, c.to, layout);
  auto* bytes = reinterpret_cast<uint8_t*>(out.pixels.data());
  const std::size_t pitch = static_cast<std::size_t>(c.to.width) * 4;
  SharpScaler scaler;
  scaler.scale(before.indices, palette, c.from, c.to, bytes, pitch);
  for (const ViewRect& area : areas)
    scaler.rescale(after.indices, palette, c.from, c.to, bytes, pitch, area);
  EXPECT_TRUE(out.pixels == exactlyScaled(after.rgb(), c.from, c.to, layout));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SharpScalerRedrawsThePatterns,
    testing::Values(
        PatternCase{"MeltBlocks",
                    {320, 200},
                    {1280, 960},
                    {{72, 27, 49, 49},
                     {230, 3, 49, 49},
                     {5, 140, 49, 49},
                     {100, 40, 49, 49},
                     {260, 149, 49, 49},
                     {150, 90, 49, 49},
                     {0, 0, 49, 49},
                     {270, 120, 49, 49}},
                    8},
        PatternCase{"MeltBlocksBlendedBothWays",
                    {320, 200},
                    {933, 700},
                    {{72, 27, 49, 49}, {230, 20, 49, 49}, {150, 90, 49, 49}},
                    4},
        PatternCase{"BlocksJustUnderTheJoinGap",
                    {320, 200},
                    {933, 700},
                    {{40, 60, 20, 9}, {75, 60, 20, 9}},
                    1},
        PatternCase{
            "BlocksAtTheJoinGap", {320, 200}, {933, 700}, {{40, 60, 20, 9}, {76, 60, 20, 9}}, 2},
        PatternCase{"ColumnsOneApart",
                    {320, 200},
                    {933, 700},
                    {{10, 100, 1, 3}, {12, 100, 1, 3}, {200, 100, 1, 3}, {202, 100, 1, 3}},
                    2},
        PatternCase{"TheEdges",
                    {320, 200},
                    {1280, 960},
                    {{0, 0, 1, 198}, {319, 0, 1, 198}, {0, 198, 320, 1}},
                    3},
        PatternCase{
            "Credits", {640, 480}, {1440, 1080}, {{10, 10, 300, 20}, {500, 300, 60, 40}}, 2},
        PatternCase{"ScaledDown", {640, 480}, {400, 300}, {{10, 10, 30, 30}, {600, 10, 30, 30}}, 2},
        PatternCase{"Everything", {320, 200}, {933, 700}, {{0, 0, 320, 199}}, 25}),
    test::caseName<PatternCase>);

}  // namespace
}  // namespace morvo::host
