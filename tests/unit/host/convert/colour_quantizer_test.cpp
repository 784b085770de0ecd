// The palette: a picture's own colours when it has few enough, otherwise
// colours the DAC shows as they are, close to the picture's.

#include "host/convert/colour_quantizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "host/convert/palette_mapper.hpp"

namespace morvo::host::convert {
namespace {

std::vector<Rgb> noiseColours(std::size_t count, uint32_t seed) {
  std::vector<Rgb> colours(count);
  uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  };
  for (Rgb& c : colours) c = {next(), next(), next()};
  return colours;
}

// The mean squared distance of each colour to its nearest palette colour.
double meanSquaredError(const std::vector<Rgb>& colours, const std::vector<Rgb>& palette) {
  double total = 0;
  for (const Rgb& c : colours) {
    const Rgb& p = palette[nearestIndex(palette, c)];
    const double dr = c.r - p.r;
    const double dg = c.g - p.g;
    const double db = c.b - p.b;
    total += dr * dr + dg * dg + db * db;
  }
  return total / static_cast<double>(colours.size());
}

bool shownAsItIs(uint8_t byte) {
  return widenedLevel(byte >> 2) == byte;
}

TEST(OwnColours, AreTheDifferentColoursInTheOrderTheyFirstAppear) {
  const std::vector<Rgb> colours{{9, 9, 9}, {1, 2, 3}, {9, 9, 9}, {0, 0, 0}, {1, 2, 3}};
  const auto own = ownColours(colours, 3);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, (std::vector<Rgb>{{9, 9, 9}, {1, 2, 3}, {0, 0, 0}}));
  EXPECT_FALSE(ownColours(colours, 2));
}

TEST(ChoosePalette, KeepsTwoHundredAndFiftySixColoursExactly) {
  // Colours that differ only below the DAC's 6 bits are kept apart too.
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back(
        {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i % 4)});
  }
  std::vector<Rgb> repeated = colours;
  repeated.insert(repeated.end(), colours.rbegin(), colours.rend());
  EXPECT_EQ(choosePalette(repeated, 256), colours);
}

TEST(ChoosePalette, ChoosesColoursTheDacShowsAsTheyAre) {
  const std::vector<Rgb> palette = choosePalette(noiseColours(20000, 3), 256);
  EXPECT_LE(palette.size(), 256u);
  EXPECT_GE(palette.size(), 250u);
  for (const Rgb& c : palette) {
    EXPECT_TRUE(shownAsItIs(c.r) && shownAsItIs(c.g) && shownAsItIs(c.b))
        << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t j = i + 1; j < palette.size(); ++j) EXPECT_NE(palette[i], palette[j]);
  }
}

TEST(ChoosePalette, FindsEveryClusterOfAPictureThatHasFewEnough) {
  // 200 colours, each with neighbours up to 2 away in every primary: 25,000
  // colours that a good palette of 256 holds within a step of the DAC.
  const std::vector<Rgb> centres = noiseColours(200, 11);
  std::vector<Rgb> colours;
  for (const Rgb& centre : centres) {
    for (int d = 0; d < 125; ++d) {
      const auto near = [](uint8_t c, int offset) {
        return static_cast<uint8_t>(std::clamp(c + offset - 2, 0, 255));
      };
      colours.push_back({near(centre.r, d % 5), near(centre.g, d / 5 % 5), near(centre.b, d / 25)});
    }
  }
  const std::vector<Rgb> palette = choosePalette(colours, 256);
  int farthest = 0;
  for (const Rgb& c : colours) {
    const Rgb& p = palette[nearestIndex(palette, c)];
    farthest = std::max({farthest, std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)});
  }
  EXPECT_LE(farthest, 5) << "a cluster is shown by another's colour";
}

TEST(ChoosePalette, BeatsTheEvenlySpacedPaletteOnNoiseAndOnAGradient) {
  // 6 x 7 x 6 levels spread evenly over the cube: 252 colours that know
  // nothing of the picture.
  std::vector<Rgb> even;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 7; ++g) {
      for (int b = 0; b < 6; ++b) {
        even.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 255 / 6),
                        static_cast<uint8_t>(b * 51)});
      }
    }
  }
  std::vector<Rgb> gradient;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      gradient.push_back({static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 199),
                          static_cast<uint8_t>((x + y) * 255 / 518)});
    }
  }
  for (const std::vector<Rgb>& colours : {noiseColours(64000, 5), gradient}) {
    const double chosen = meanSquaredError(colours, choosePalette(colours, 256));
    const double evenly = meanSquaredError(colours, even);
    EXPECT_LT(chosen, 0.75 * evenly) << "chosen " << chosen << ", evenly spaced " << evenly;
  }
}

TEST(ChoosePalette, OneColourIsTheMeanAsTheDacShowsIt) {
  const std::vector<Rgb> colours{{0, 0, 0}, {200, 100, 40}, {0, 0, 0}, {200, 100, 40}};
  EXPECT_EQ(choosePalette(colours, 1),
            (std::vector<Rgb>{{widenedLevel(25), widenedLevel(12), widenedLevel(5)}}));
}

}  // namespace
}  // namespace morvo::host::convert
