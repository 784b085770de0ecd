#include "host/outputs/frame_writer.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/e2e.hpp"
#include "support/harness.hpp"

namespace morvo::host {
namespace {

std::shared_ptr<const std::vector<uint8_t>> picture(uint8_t shade) {
  return std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(4 * 2 * 3, shade));
}

TEST(FrameWriter, WritesEveryPictureHandedOverWithItsPixels) {
  test::ScratchDirectory dir;
  {
    FrameWriter writer;
    for (int i = 0; i < 40; ++i) {
      writer.write(dir / (std::to_string(i) + ".png"), picture(static_cast<uint8_t>(i)), 4, 2);
    }
  }
  for (int i = 0; i < 40; ++i) {
    const test::Image image = test::readPng(dir / (std::to_string(i) + ".png"));
    ASSERT_EQ(image.width, 4) << i;
    ASSERT_EQ(image.height, 2) << i;
    EXPECT_TRUE(image.rgb == *picture(static_cast<uint8_t>(i))) << i;
  }
}

TEST(FrameWriter, WritesNothingHandedOverAfterTheFirstFailure) {
  test::ScratchDirectory dir;
  FrameWriter writer;
  writer.write(dir / "first.png", picture(1), 4, 2);
  writer.write(dir / "missing" / "second.png", picture(2), 4, 2);
  for (int i = 0; i < 20; ++i) {
    writer.write(dir / ("later" + std::to_string(i) + ".png"), picture(3), 4, 2);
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
