#include "host/convert/screen_fit.hpp"

#include <algorithm>
#include <cstdint>

#include "host/convert/resampler.hpp"

namespace morvo::host::convert {

namespace {

// The picture over black: each colour times its opacity.
RgbImage overBlack(const RgbaImage& image) {
  RgbImage rgb{image.width, image.height, {}};
  rgb.pixels.reserve(static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned alpha = image.rgba[i + 3];
    const auto over = [alpha](uint8_t c) { return static_cast<uint8_t>((c * alpha + 127) / 255); };
    rgb.pixels.push_back({over(image.rgba[i]), over(image.rgba[i + 1]), over(image.rgba[i + 2])});
  }
  return rgb;
}

}  // namespace

ScreenArea fittedArea(int width, int height) {
  if (width == kScreenWidth && height == kScreenHeight) {
    return {0, 0, kScreenWidth, kScreenHeight};
  }
  const int64_t w = width;
  const int64_t h = height;
  int fitted_width = kScreenWidth;
  int fitted_height = kScreenHeight;
  // The screen is 4 wide to 3 high: a picture at least as wide as that
  // takes the full width, a narrower one the full height. A row of the
  // screen is 3/800 of its width high, a column 1/240 of its height wide.
  if (w * 3 >= h * 4) {
    fitted_height =
        static_cast<int>(std::clamp<int64_t>((1600 * h + 3 * w) / (6 * w), 1, kScreenHeight));
  } else {
    fitted_width = static_cast<int>(std::clamp<int64_t>((480 * w + h) / (2 * h), 1, kScreenWidth));
  }
  return {(kScreenWidth - fitted_width) / 2, (kScreenHeight - fitted_height) / 2, fitted_width,
          fitted_height};
}

RgbImage fitToScreen(const RgbaImage& image) {
  const ScreenArea area = fittedArea(image.width, image.height);
  const RgbImage scaled = resample(overBlack(image), area.width, area.height);
  RgbImage screen{kScreenWidth, kScreenHeight, std::vector<Rgb>(kScreenPixels)};
  for (int y = 0; y < area.height; ++y) {
    const auto from = scaled.pixels.begin() + static_cast<std::ptrdiff_t>(y) * area.width;
    std::copy(from, from + area.width,
              screen.pixels.begin() + static_cast<std::ptrdiff_t>(area.top + y) * kScreenWidth +
                  area.left);
  }
  return screen;
}

}  // namespace morvo::host::convert
