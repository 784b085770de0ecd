#include "host/outputs/frame_writer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/harness.hpp"

namespace morvo::host {
namespace {

// A 4x2 picture of index `shade` and index 0, shade standing for (shade, 2
// shade, 255 - shade).
std::shared_ptr<const IndexedPicture> picture(uint8_t shade) {
  IndexedPicture p{{shade, 0, shade, shade, 0, shade, shade, shade}, {}, 4, 2};
  p.colours[shade * 3u] = shade;
  p.colours[shade * 3u + 1] = static_cast<uint8_t>(2 * shade);
  p.colours[shade * 3u + 2] = static_cast<uint8_t>(255 - shade);
  return std::make_shared<const IndexedPicture>(p);
}

std::vector<uint8_t> rgbOf(const IndexedPicture& p) {
  std::vector<uint8_t> rgb;
  for (const uint8_t index : p.indices) {
    rgb.insert(rgb.end(), p.colours.begin() + index * 3, p.colours.begin() + index * 3 + 3);
  }
  return rgb;
}

TEST(FrameWriter, WritesEveryPictureHandedOverWithItsPixels) {
  test::ScratchDirectory dir;
  {
    FrameWriter writer;
    for (int i = 0; i < 40; ++i) {
      writer.write(dir / (std::to_string(i) + ".png"), picture(static_cast<uint8_t>(i)));
    }
  }
  for (int i = 0; i < 40; ++i) {
    const test::Image image = test::readPng(dir / (std::to_string(i) + ".png"));
    ASSERT_EQ(image.width, 4) << i;
    ASSERT_EQ(image.height, 2) << i;
    EXPECT_TRUE(image.rgb == rgbOf(*picture(static_cast<uint8_t>(i)))) << i;
  }
}

// The pictures handed out are filled again only once their files are
// written: each file still holds the picture it was handed over with, of
// either size, while the ones after it reuse the memory.
TEST(FrameWriter, APictureFilledAgainLeavesTheFilesBeforeItAsTheyWere) {
  test::ScratchDirectory dir;
  std::vector<std::vector<uint8_t>> expected;
  {
    FrameWriter writer;
    std::shared_ptr<IndexedPicture> held;
    for (int i = 0; i < 60; ++i) {
      const std::shared_ptr<IndexedPicture> p = writer.blankPicture();
      p->width = i % 3 == 0 ? 64 : 16;
      p->height = i % 3 == 0 ? 48 : 10;
      p->indices.assign(static_cast<std::size_t>(p->width * p->height), 0);
      for (std::size_t at = 0; at < p->indices.size(); ++at) {
        p->indices[at] = static_cast<uint8_t>((at * 7 + static_cast<std::size_t>(i)) % 5);
      }
      for (std::size_t c = 0; c < p->colours.size(); ++c) {
        p->colours[c] = static_cast<uint8_t>(c * 3 + static_cast<std::size_t>(i));
      }
      expected.push_back(rgbOf(*p));
      // One is held on, as the capture holds the last one it wrote.
      if (i == 5) held = p;
      writer.write(dir / (std::to_string(i) + ".png"), p);
    }
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const test::Image image = test::readPng(dir / (std::to_string(i) + ".png"));
    EXPECT_TRUE(image.rgb == expected[i]) << i;
  }
}

TEST(FrameWriter, WritesNothingHandedOverAfterTheFirstFailure) {
  test::ScratchDirectory dir;
  FrameWriter writer;
  writer.write(dir / "first.png", picture(1));
  writer.write(dir / "missing" / "second.png", picture(2));
  for (int i = 0; i < 20; ++i) {
    writer.write(dir / ("later" + std::to_string(i) + ".png"), picture(3));
  }
  writer.drain();
  const std::optional<FrameWriter::Failure> failure = writer.failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->file, dir / "missing" / "second.png");
  EXPECT_FALSE(failure->reason.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "first.png"));
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(std::filesystem::exists(dir / ("later" + std::to_string(i) + ".png"))) << i;
  }
}

}  // namespace
}  // namespace morvo::host
