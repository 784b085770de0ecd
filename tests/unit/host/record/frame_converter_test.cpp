// The frame is the same however many bands make it: each band of rows is
// scaled and converted on its own, and the bands' rows are the rows of the
// whole frame made in one band.
#include "host/record/frame_converter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvo::host::record {
namespace {

std::vector<uint8_t> noise(int width, int height, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (uint8_t& byte : rgb) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return rgb;
}

// The frame's visible bytes, plane by plane.
std::vector<uint8_t> bytesOf(const AVFrame* frame, AVPixelFormat format) {
  std::vector<uint8_t> bytes;
  const bool planar = format == AV_PIX_FMT_YUV420P;
  for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
    const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
    const int row_bytes =
        planar ? (plane == 0 ? frame->width : (frame->width + 1) / 2) : frame->width * 4;
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row =
          frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
      bytes.insert(bytes.end(), row, row + row_bytes);
    }
  }
  return bytes;
}

AVFrame* frameOf(int width, int height, AVPixelFormat format) {
  AVFrame* frame = av_frame_alloc();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
  return frame;
}

TEST(FrameConverter, AnyNumberOfBandsMakesTheFrameOfOneBand) {
  struct Case {
    std::string name;
    int width, height;
    AVPixelFormat format;
  };
  const Case cases[] = {
      {"1280x960 bgr0", 1280, 960, AV_PIX_FMT_BGR0},
      {"1280x960 yuv420p", 1280, 960, AV_PIX_FMT_YUV420P},
      {"1920x1080 yuv420p", 1920, 1080, AV_PIX_FMT_YUV420P},
      {"1280x720 bgr0", 1280, 720, AV_PIX_FMT_BGR0},
      {"320x240 yuv420p", 320, 240, AV_PIX_FMT_YUV420P},
      {"322x242 yuv420p", 322, 242, AV_PIX_FMT_YUV420P},
  };
  const struct { int width, height; } pictures[] = {{320, 200}, {640, 480}, {640, 400}};
  for (const Case& c : cases) {
    FrameConverter whole(c.width, c.height, c.format, 1);
    ASSERT_TRUE(whole.ready()) << c.name;
    AVFrame* expected = frameOf(c.width, c.height, c.format);
    AVFrame* got = frameOf(c.width, c.height, c.format);
    for (const int bands : {2, 3, 7, 8, 1000}) {
      FrameConverter banded(c.width, c.height, c.format, bands);
      ASSERT_TRUE(banded.ready()) << c.name;
      for (const auto& picture : pictures) {
        const std::vector<uint8_t> rgb =
            noise(picture.width, picture.height, static_cast<uint32_t>(bands));
        whole.convert(rgb.data(), rgb.size(), picture.width, picture.height, expected);
        banded.convert(rgb.data(), rgb.size(), picture.width, picture.height, got);
        EXPECT_TRUE(bytesOf(expected, c.format) == bytesOf(got, c.format))
            << c.name << ", " << bands << " bands, " << picture.width << "x" << picture.height;
      }
    }
    av_frame_free(&expected);
    av_frame_free(&got);
  }
}

TEST(FrameConverter, APictureTooShortForItsSizeIsBlack) {
  FrameConverter converter(640, 480, AV_PIX_FMT_BGR0, 4);
  AVFrame* frame = frameOf(640, 480, AV_PIX_FMT_BGR0);
  const std::vector<uint8_t> rgb = noise(320, 200, 1);
  converter.convert(rgb.data(), rgb.size() - 1, 320, 200, frame);
  const std::vector<uint8_t> bytes = bytesOf(frame, AV_PIX_FMT_BGR0);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    ASSERT_EQ(bytes[i] | bytes[i + 1] | bytes[i + 2], 0) << "pixel " << i / 4;
  }
  av_frame_free(&frame);
}

}  // namespace
}  // namespace morvo::host::record
