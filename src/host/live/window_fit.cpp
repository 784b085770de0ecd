#include "host/live/window_fit.hpp"

#include <algorithm>

namespace morvo::host {

WindowFit fitWindow(ViewSize usable, WindowFrame frame, int requested_scale) {
  const ViewSize room{std::max(usable.width - frame.left - frame.right, 0),
                      std::max(usable.height - frame.top - frame.bottom, 0)};
  const int largest =
      std::min({room.width / kScaleUnit.width, room.height / kScaleUnit.height, kLargestScale});
  if (largest >= 1) {
    const int scale = requested_scale >= 1 ? std::min(requested_scale, largest) : largest;
    return {{kScaleUnit.width * scale, kScaleUnit.height * scale}, scale};
  }
  const ViewRect box = letterbox(room);
  return {
      {std::max(box.width, kSmallestWindow.width), std::max(box.height, kSmallestWindow.height)},
      0};
}

ViewRect placeWindow(ViewRect usable, WindowFrame frame, ViewSize size) {
  const auto inside = [](int start, int length, int before, int after, int wanted) {
    const int spare = length - (before + wanted + after);
    return start + before + std::max(spare / 2, 0);
  };
  return {inside(usable.x, usable.width, frame.left, frame.right, size.width),
          inside(usable.y, usable.height, frame.top, frame.bottom, size.height), size.width,
          size.height};
}

}  // namespace morvo::host
