#include "host/convert/colour_quantizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

namespace morvo::host::convert {

namespace {

constexpr int kLevels = 64;
// The cube's moments are kept summed from the origin, with a zero plane in
// front of level 0, so a side has 65 places.
constexpr int kSide = kLevels + 1;
constexpr int kRefinements = 4;

std::size_t place(int r, int g, int b) {
  return (static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(g)) * kSide +
         static_cast<std::size_t>(b);
}

// What the colours in a part of the cube add up to.
struct Sums {
  int64_t count = 0;
  int64_t r = 0;
  int64_t g = 0;
  int64_t b = 0;
  double squares = 0;  // the sum of r^2 + g^2 + b^2

  Sums& operator+=(const Sums& o) {
    count += o.count;
    r += o.r;
    g += o.g;
    b += o.b;
    squares += o.squares;
    return *this;
  }
  Sums operator-(const Sums& o) const {
    return {count - o.count, r - o.r, g - o.g, b - o.b, squares - o.squares};
  }
  Sums operator+(const Sums& o) const {
    Sums s = *this;
    return s += o;
  }
  Sums operator-() const { return {-count, -r, -g, -b, -squares}; }
  // The sum of squared means, times the count: the part of `squares` that
  // the mean explains.
  double explained() const {
    if (count == 0) return 0;
    const double rr = static_cast<double>(r);
    const double gg = static_cast<double>(g);
    const double bb = static_cast<double>(b);
    return (rr * rr + gg * gg + bb * bb) / static_cast<double>(count);
  }
};

// A box of the 6-bit cube: levels above each low bound up to and including
// each high bound, in the cube's 65 places.
struct Box {
  int low[3] = {0, 0, 0};
  int high[3] = {kLevels, kLevels, kLevels};

  int places() const { return (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2]); }
};

// The colours' moments over the 6-bit cube, summed from the origin, so that
// any box's sums take eight looks.
class CumulativeCube {
 public:
  explicit CumulativeCube(const std::vector<Rgb>& colours)
      : sums_(static_cast<std::size_t>(kSide) * kSide * kSide) {
    for (const Rgb& c : colours) {
      Sums& s = sums_[place((c.r >> 2) + 1, (c.g >> 2) + 1, (c.b >> 2) + 1)];
      ++s.count;
      s.r += c.r;
      s.g += c.g;
      s.b += c.b;
      s.squares += c.r * c.r + c.g * c.g + c.b * c.b;
    }
    for (const Sums& s : sums_) {
      if (s.count > 0) places_.push_back(s);
    }
    for (int r = 1; r < kSide; ++r) {
      std::vector<Sums> area(static_cast<std::size_t>(kSide));
      for (int g = 1; g < kSide; ++g) {
        Sums line;
        for (int b = 1; b < kSide; ++b) {
          line += sums_[place(r, g, b)];
          area[static_cast<std::size_t>(b)] += line;
          sums_[place(r, g, b)] = sums_[place(r - 1, g, b)] + area[static_cast<std::size_t>(b)];
        }
      }
    }
  }

  Sums of(const Box& box) const {
    const int* lo = box.low;
    const int* hi = box.high;
    return at(hi[0], hi[1], hi[2]) - at(hi[0], hi[1], lo[2]) - at(hi[0], lo[1], hi[2]) +
           at(hi[0], lo[1], lo[2]) - at(lo[0], hi[1], hi[2]) + at(lo[0], hi[1], lo[2]) +
           at(lo[0], lo[1], hi[2]) - at(lo[0], lo[1], lo[2]);
  }

  // The sums of each place that holds a colour.
  const std::vector<Sums>& places() const { return places_; }

 private:
  const Sums& at(int r, int g, int b) const { return sums_[place(r, g, b)]; }

  std::vector<Sums> sums_;
  std::vector<Sums> places_;
};

double varianceOf(const CumulativeCube& cube, const Box& box) {
  if (box.places() <= 1) return 0;
  const Sums s = cube.of(box);
  return s.squares - s.explained();
}

// Splits `box` where the two halves' variances add up to the least, along
// the axis where that is least; the upper half goes to `upper`. False when
// no cut leaves colours on both sides.
bool split(const CumulativeCube& cube, Box& box, Box& upper) {
  const Sums whole = cube.of(box);
  double best = -1;
  int best_axis = -1;
  int best_cut = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int cut = box.low[axis] + 1; cut < box.high[axis]; ++cut) {
      Box lower = box;
      lower.high[axis] = cut;
      const Sums below = cube.of(lower);
      const Sums above = whole - below;
      if (below.count == 0 || above.count == 0) continue;
      // The halves' variances are least where their explained parts are most.
      const double score = below.explained() + above.explained();
      if (score > best) {
        best = score;
        best_axis = axis;
        best_cut = cut;
      }
    }
  }
  if (best_axis < 0) return false;
  upper = box;
  upper.low[best_axis] = best_cut;
  box.high[best_axis] = best_cut;
  return true;
}

struct Centre {
  double r = 0;
  double g = 0;
  double b = 0;
};

Centre meanOf(const Sums& s) {
  const double n = static_cast<double>(s.count);
  return {static_cast<double>(s.r) / n, static_cast<double>(s.g) / n, static_cast<double>(s.b) / n};
}

double distance(const Centre& a, const Centre& b) {
  const double dr = a.r - b.r;
  const double dg = a.g - b.g;
  const double db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Lloyd's rounds over the cube's places: each place goes to its nearest
// centre, each centre moves to the mean of its places.
void refine(const std::vector<Sums>& places, std::vector<Centre>& centres) {
  std::vector<Centre> means(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) means[i] = meanOf(places[i]);
  for (int round = 0; round < kRefinements; ++round) {
    std::vector<Sums> gathered(centres.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      std::size_t nearest = 0;
      double nearest_distance = std::numeric_limits<double>::max();
      for (std::size_t c = 0; c < centres.size(); ++c) {
        const double d = distance(means[i], centres[c]);
        if (d < nearest_distance) {
          nearest_distance = d;
          nearest = c;
        }
      }
      gathered[nearest] += places[i];
    }
    for (std::size_t c = 0; c < centres.size(); ++c) {
      if (gathered[c].count > 0) centres[c] = meanOf(gathered[c]);
    }
  }
}

uint8_t shownByte(double value) {
  const long level = std::lround(std::clamp(value, 0.0, 255.0) * (kLevels - 1) / 255.0);
  return widenedLevel(static_cast<int>(level));
}

}  // namespace

std::optional<std::vector<Rgb>> ownColours(const std::vector<Rgb>& colours, int most) {
  std::vector<Rgb> found;
  std::unordered_set<uint32_t> seen;
  for (const Rgb& c : colours) {
    const uint32_t key = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
    if (!seen.insert(key).second) continue;
    if (static_cast<int>(found.size()) == most) return std::nullopt;
    found.push_back(c);
  }
  return found;
}

std::vector<Rgb> choosePalette(const std::vector<Rgb>& colours, int most) {
  if (auto own = ownColours(colours, most)) return *own;

  const CumulativeCube cube(colours);
  std::vector<Box> boxes{Box{}};
  std::vector<double> variances{varianceOf(cube, boxes[0])};
  while (static_cast<int>(boxes.size()) < most) {
    const auto widest = std::max_element(variances.begin(), variances.end());
    if (*widest <= 0) break;
    const auto at = static_cast<std::size_t>(widest - variances.begin());
    Box upper;
    if (!split(cube, boxes[at], upper)) {
      variances[at] = 0;
      continue;
    }
    boxes.push_back(upper);
    variances[at] = varianceOf(cube, boxes[at]);
    variances.push_back(varianceOf(cube, upper));
  }

  std::vector<Centre> centres;
  for (const Box& box : boxes) centres.push_back(meanOf(cube.of(box)));
  refine(cube.places(), centres);

  std::vector<Rgb> palette;
  for (const Centre& c : centres) {
    const Rgb shown{shownByte(c.r), shownByte(c.g), shownByte(c.b)};
    if (std::find(palette.begin(), palette.end(), shown) == palette.end()) palette.push_back(shown);
  }
  return palette;
}

}  // namespace morvo::host::convert
