#include "host/live/view_geometry.hpp"

#include <algorithm>
#include <cstdint>

namespace morvo::host {

ViewRect letterbox(ViewSize drawable) {
  const int64_t w = std::max(drawable.width, 0);
  const int64_t h = std::max(drawable.height, 0);
  int64_t width = w;
  int64_t height = w * 3 / 4;
  if (height > h) {
    height = h;
    width = h * 4 / 3;
  }
  return {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2),
          static_cast<int>(width), static_cast<int>(height)};
}

ViewSize sharpPrescale(ViewSize picture, ViewSize box) {
  if (picture.width <= 0 || picture.height <= 0) return picture;
  const auto factor = [](int box_length, int length) {
    return std::max(1, (box_length + length - 1) / length);
  };
  return {picture.width * factor(box.width, picture.width),
          picture.height * factor(box.height, picture.height)};
}

}  // namespace morvo::host
