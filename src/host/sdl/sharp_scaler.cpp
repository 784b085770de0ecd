#include "host/sdl/sharp_scaler.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvo::host {

namespace {

// Both pixels' components blended at once, two to a 32-bit lane pair:
// (a * (256 - weight) + b * weight + 128) >> 8 for each byte.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t even =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t odd =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) &
      0xFF00FF00u;
  return even | odd;
}

// A row of the target, which the display server reads from there: its whole
// cache lines are written past the caches, so that they are not fetched
// first only to be overwritten, nor kept from the reader.
void storeRow(uint8_t* line, const uint32_t* pixels, std::size_t bytes) {
  const auto* from = reinterpret_cast<const uint8_t*>(pixels);
#if defined(__SSE2__)
  constexpr std::size_t kLine = 64;
  const std::size_t head = (kLine - reinterpret_cast<std::uintptr_t>(line) % kLine) % kLine;
  if (bytes >= head + kLine) {
    std::memcpy(line, from, head);
    std::size_t at = head;
    for (; at + kLine <= bytes; at += kLine) {
      for (std::size_t part = 0; part < kLine; part += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + at + part),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + part)));
      }
    }
    std::memcpy(line + at, from + at, bytes - at);
    return;
  }
#endif
  std::memcpy(line, from, bytes);
}

// The rows stored past the caches are seen by others after this.
void finishRows() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Each of pixels [first, end) written `kRepeat` times from `out` on.
template <int kRepeat>
void repeatEach(const uint32_t* pixels, int first, int end, uint32_t* out) {
  for (int x = first; x < end; ++x) {
    for (int i = 0; i < kRepeat; ++i) *out++ = pixels[x];
  }
}

}  // namespace

PixelPalette pixelPalette(const std::array<uint8_t, 768>& colours, PixelLayout layout) {
  PixelPalette pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* colour = &colours[i * 3];
    pixels[i] = layout.opaque_bits | (static_cast<uint32_t>(colour[0]) << layout.red_shift) |
                (static_cast<uint32_t>(colour[1]) << layout.green_shift) |
                (static_cast<uint32_t>(colour[2]) << layout.blue_shift);
  }
  return pixels;
}

std::vector<SharpScaler::Tap> SharpScaler::tapsFor(int from, int to, int prescaled) {
  // Linear filtering samples the blown-up picture at each target pixel's
  // centre, (x + 0.5) * prescaled / to - 0.5, here in exact integers.
  const int64_t factor = prescaled / from;
  const int64_t denominator = 2 * static_cast<int64_t>(to);
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int x = 0; x < to; ++x) {
    const int64_t numerator = (2 * static_cast<int64_t>(x) + 1) * prescaled - to;
    const int64_t texel = numerator / denominator;
    const int64_t fraction = numerator % denominator;
    const int64_t next_texel = std::min<int64_t>(texel + 1, prescaled - 1);
    const int first = static_cast<int>(texel / factor);
    const int second = static_cast<int>(next_texel / factor);
    const int weight =
        first == second ? 0 : static_cast<int>((fraction * 256 + denominator / 2) / denominator);
    taps[static_cast<std::size_t>(x)] = {first, weight};
  }
  return taps;
}

std::vector<SharpScaler::Run> SharpScaler::runsOf(const std::vector<Tap>& taps) {
  std::vector<Run> runs;
  for (std::size_t x = 0; x < taps.size(); ++x) {
    const Tap& tap = taps[x];
    Run* last = runs.empty() ? nullptr : &runs.back();
    if (last && tap.weight == 0 && last->tap.weight == 0 && last->tap.first == tap.first) {
      ++last->count;
    } else {
      runs.push_back({tap, static_cast<int>(x), 1});
    }
  }
  return runs;
}

void SharpScaler::prepare(ViewSize from, ViewSize to) {
  const ViewSize prescaled = sharpPrescale(from, to);
  columns_ = tapsFor(from.width, to.width, prescaled.width);
  column_runs_ = runsOf(columns_);
  // Where every source pixel becomes the same whole number of columns, a
  // row across is each pixel written that many times, with no run to look up.
  const int repeat = to.width / from.width;
  whole_repeat_ = to.width % from.width == 0 &&
                          std::all_of(column_runs_.begin(), column_runs_.end(),
                                      [repeat](const Run& run) {
                                        return run.tap.weight == 0 && run.count == repeat &&
                                               run.x == run.tap.first * repeat;
                                      })
                      ? repeat
                      : 0;
  rows_ = tapsFor(from.height, to.height, prescaled.height);
  column_reach_ = reachTable(columns_, from.width);
  row_reach_ = reachTable(rows_, from.height);
  from_row_bytes_ = static_cast<std::size_t>(from.width);
  for (CachedRow& cached : cache_) cached.pixels.resize(static_cast<std::size_t>(to.width));
  blended_.resize(static_cast<std::size_t>(to.width));
  narrow_.resize(static_cast<std::size_t>(from.width));
  from_ = from;
  to_ = to;
}

SharpScaler::ReachTable SharpScaler::reachTable(const std::vector<Tap>& taps, int sources) {
  // The taps go left to right, each at or after the one before, so those
  // that reach a span are a run, found by halving, once for every span's
  // start and end.
  ReachTable table;
  for (int s = 0; s <= sources; ++s) {
    const auto reaching = std::partition_point(taps.begin(), taps.end(), [s](const Tap& tap) {
      return tap.first + (tap.weight == 0 ? 0 : 1) < s;
    });
    const auto starting = std::partition_point(taps.begin(), taps.end(),
                                               [s](const Tap& tap) { return tap.first < s; });
    table.reaching.push_back(static_cast<int>(reaching - taps.begin()));
    table.starting.push_back(static_cast<int>(starting - taps.begin()));
  }
  return table;
}

std::pair<int, int> SharpScaler::reach(const ReachTable& table, int from, int count) {
  const int sources = static_cast<int>(table.reaching.size()) - 1;
  const auto first = static_cast<std::size_t>(std::clamp(from, 0, sources));
  const auto end = static_cast<std::size_t>(std::clamp(from + count, 0, sources));
  return {table.reaching[first], std::max(table.reaching[first], table.starting[end])};
}

const uint32_t* SharpScaler::acrossRow(const std::vector<uint8_t>& indices,
                                       const PixelPalette& palette, int row, int x0, int x1) {
  for (int slot = 0; slot < 2; ++slot) {
    if (cache_[slot].row == row) {
      least_recent_ = 1 - slot;
      return cache_[slot].pixels.data();
    }
  }
  const int slot = least_recent_;
  least_recent_ = 1 - slot;
  CachedRow& cached = cache_[slot];
  cached.row = row;
  const uint8_t* source = indices.data() + static_cast<std::size_t>(row) * from_row_bytes_;
  const auto pixel = [&](int x) { return palette[source[x]]; };
  uint32_t* pixels = cached.pixels.data();
  if (whole_repeat_ > 0) {
    // Whole pixels from the one that holds x0 to the one that holds x1 - 1,
    // each once, at its own column: repeatedRow repeats them.
    const int first = x0 / whole_repeat_;
    const int end = (x1 - 1) / whole_repeat_ + 1;
    for (int x = first; x < end; ++x) pixels[x] = pixel(x);
    return pixels;
  }
  // Where a source pixel is repeated, its copies are written as one run.
  for (auto run = runAt(x0); run != column_runs_.end() && run->x < x1; ++run) {
    const int start = std::max(run->x, x0);
    const int end = std::min(run->x + run->count, x1);
    const uint32_t a = pixel(run->tap.first);
    if (run->tap.weight == 0) {
      std::fill(pixels + start, pixels + end, a);
    } else {
      const uint32_t b = pixel(run->tap.first + 1);
      for (int x = start; x < end; ++x) {
        pixels[x] = blend(a, b, static_cast<uint32_t>(run->tap.weight));
      }
    }
  }
  return pixels;
}

const uint32_t* SharpScaler::repeatedRow(const std::vector<uint8_t>& indices,
                                         const PixelPalette& palette, const Tap& tap, int x0,
                                         int x1) {
  const int first = x0 / whole_repeat_;
  const int end = (x1 - 1) / whole_repeat_ + 1;
  const uint32_t* pixels = acrossRow(indices, palette, tap.first, x0, x1);
  if (tap.weight != 0) {
    // Blended before they are repeated, each pixel once.
    const uint32_t* below = acrossRow(indices, palette, tap.first + 1, x0, x1);
    const auto weight = static_cast<uint32_t>(tap.weight);
    for (int x = first; x < end; ++x)
      narrow_[static_cast<std::size_t>(x)] = blend(pixels[x], below[x], weight);
    pixels = narrow_.data();
  }
  uint32_t* out = blended_.data() + first * whole_repeat_;
  switch (whole_repeat_) {
    case 2:
      repeatEach<2>(pixels, first, end, out);
      break;
    case 3:
      repeatEach<3>(pixels, first, end, out);
      break;
    case 4:
      repeatEach<4>(pixels, first, end, out);
      break;
    default:
      for (int x = first; x < end; ++x) out = std::fill_n(out, whole_repeat_, pixels[x]);
      break;
  }
  return blended_.data();
}

std::vector<SharpScaler::Run>::const_iterator SharpScaler::runAt(int x) const {
  auto run = std::upper_bound(column_runs_.begin(), column_runs_.end(), x,
                              [](int at, const Run& r) { return at < r.x; });
  if (run != column_runs_.begin()) --run;
  return run;
}

void SharpScaler::blendRows(const uint32_t* a, const uint32_t* b, uint32_t weight, int x0, int x1,
                            uint32_t* out) const {
  // Across a run of one source pixel repeated, both rows repeat too: their
  // blend is made once and copied.
  for (auto run = runAt(x0); run != column_runs_.end() && run->x < x1; ++run) {
    const int start = std::max(run->x, x0);
    const int end = std::min(run->x + run->count, x1);
    if (run->tap.weight == 0) {
      std::fill(out + start, out + end, blend(a[start], b[start], weight));
      continue;
    }
    for (int x = start; x < end; ++x) out[x] = blend(a[x], b[x], weight);
  }
}

void SharpScaler::scale(const std::vector<uint8_t>& indices, const PixelPalette& palette,
                        ViewSize from, ViewSize to, uint8_t* out, std::size_t pitch_bytes) {
  rescale(indices, palette, from, to, out, pitch_bytes, {0, 0, from.width, from.height});
}

ViewRect SharpScaler::rescale(const std::vector<uint8_t>& indices, const PixelPalette& palette,
                              ViewSize from, ViewSize to, uint8_t* out, std::size_t pitch_bytes,
                              ViewRect changed) {
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0 ||
      changed.width <= 0 || changed.height <= 0 ||
      indices.size() <
          static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height)) {
    return {};
  }
  if (from != from_ || to != to_) prepare(from, to);
  const auto [x0, x1] = reach(column_reach_, changed.x, changed.width);
  const auto [y0, y1] = reach(row_reach_, changed.y, changed.height);
  if (x0 >= x1 || y0 >= y1) return {};
  for (CachedRow& cached : cache_) cached.row = -1;
  const std::size_t row_bytes = static_cast<std::size_t>(x1 - x0) * 4;
  const uint32_t* previous = nullptr;
  for (int y = y0; y < y1; ++y) {
    uint8_t* line =
        out + static_cast<std::size_t>(y) * pitch_bytes + static_cast<std::size_t>(x0) * 4;
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    const Tap* above = y > y0 ? &rows_[static_cast<std::size_t>(y - 1)] : nullptr;
    if (!previous || above->first != tap.first || above->weight != tap.weight) {
      if (whole_repeat_ > 0) {
        previous = repeatedRow(indices, palette, tap, x0, x1);
      } else if (tap.weight == 0) {
        previous = acrossRow(indices, palette, tap.first, x0, x1);
      } else {
        const uint32_t* a = acrossRow(indices, palette, tap.first, x0, x1);
        blendRows(a, acrossRow(indices, palette, tap.first + 1, x0, x1),
                  static_cast<uint32_t>(tap.weight), x0, x1, blended_.data());
        previous = blended_.data();
      }
    }
    storeRow(line, previous + x0, row_bytes);
  }
  finishRows();
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace morvo::host
