#include "host/record/media_decoders.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "host/record/media_input.hpp"

namespace morvo::host::record {

namespace {

constexpr int64_t kMostPixels = 100'000'000;

// The frame as RGBA, each row packed; libswscale converts its pixel format
// at the same size, exactly where the format is RGB or a palette.
std::optional<convert::RgbaImage> rgbaOf(const AVFrame* frame, std::string& error) {
  if (frame->width <= 0 || frame->height <= 0) {
    error = "its picture has no pixels";
    return std::nullopt;
  }
  if (int64_t{frame->width} * frame->height > kMostPixels) {
    error = "its picture is larger than 100 megapixels";
    return std::nullopt;
  }
  SwsContext* converter = sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
      nullptr, nullptr);
  if (converter == nullptr) {
    error = "its picture's pixel format cannot be converted";
    return std::nullopt;
  }
  convert::RgbaImage image{frame->width, frame->height, {}};
  image.rgba.resize(static_cast<std::size_t>(frame->width) *
                    static_cast<std::size_t>(frame->height) * 4);
  uint8_t* planes[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {frame->width * 4, 0, 0, 0};
  const int rows =
      sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(converter);
  if (rows != frame->height) {
    error = "its picture's pixel format cannot be converted";
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::optional<convert::RgbaImage> decodePicture(const std::filesystem::path& path,
                                                std::string& error) {
  const auto input = MediaInput::open(path, AVMEDIA_TYPE_VIDEO, "picture", error);
  if (!input) return std::nullopt;
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) {
    error = "out of memory";
    return std::nullopt;
  }
  std::optional<convert::RgbaImage> image;
  if (input->nextFrame(frame, error)) {
    image = rgbaOf(frame, error);
  } else if (error.empty()) {
    error = "it holds no picture that can be decoded";
  }
  av_frame_free(&frame);
  return image;
}

}  // namespace morvo::host::record
