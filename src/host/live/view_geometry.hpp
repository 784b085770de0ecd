#pragma once

namespace morvo::host {

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ViewRect&) const = default;
};

struct ViewSize {
  int width = 0;
  int height = 0;

  bool operator==(const ViewSize&) const = default;
};

// The largest 4:3 rectangle centred in the window's drawable area; the rest
// is the black border.
ViewRect letterbox(ViewSize drawable);

// The size the picture is blown up to by whole pixels (nearest neighbour)
// before it is filtered linearly to the letterbox: the smallest whole
// multiple of it that covers the letterbox in each direction. The pixels stay
// sharp at any window size, and exact where the letterbox is a whole
// multiple of the picture.
ViewSize sharpPrescale(ViewSize picture, ViewSize box);

}  // namespace morvo::host
