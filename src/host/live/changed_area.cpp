#include "host/live/changed_area.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace morvo::host {

namespace {

constexpr int kWordBits = 64;

uint64_t wordAt(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

uint8_t differingBytes(const uint8_t* a, const uint8_t* b) {
  const uint64_t differing = wordAt(a) ^ wordAt(b);
  // Most words of a picture that changes in places are the same.
  if (differing == 0) return 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The top bit of each byte that is not zero, then those eight bits
    // gathered into the top byte by one multiplication: byte i's lands on
    // bit 56 + i, and no two partial products meet there.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t tops = (((differing & kLow7) + kLow7) | differing) & ~kLow7;
    return static_cast<uint8_t>(((tops >> 7) * 0x0102040810204080ull) >> 56);
  } else {
    unsigned bits = 0;
    for (unsigned i = 0; i < 8; ++i) bits |= (a[i] != b[i] ? 1u : 0u) << i;
    return static_cast<uint8_t>(bits);
  }
}

void ChangedPixels::reset(ViewSize size) {
  width_ = std::max(size.width, 0);
  height_ = std::max(size.height, 0);
  words_per_row_ = static_cast<std::size_t>((width_ + kWordBits - 1) / kWordBits);
  bits_.assign(words_per_row_ * static_cast<std::size_t>(height_), 0);
}

void ChangedPixels::clear() {
  std::fill(bits_.begin(), bits_.end(), 0);
}

void ChangedPixels::markAll() {
  for (int y = 0; y < height_; ++y) {
    uint64_t* bits = bits_.data() + static_cast<std::size_t>(y) * words_per_row_;
    for (int x = 0; x < width_; x += kWordBits) {
      const int count = std::min(kWordBits, width_ - x);
      bits[x / kWordBits] = count == kWordBits ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    }
  }
}

void ChangedPixels::mark(int x, int y) {
  bits_[static_cast<std::size_t>(y) * words_per_row_ + static_cast<std::size_t>(x / kWordBits)] |=
      uint64_t{1} << (x % kWordBits);
}

void ChangedPixels::markEight(int x, int y, uint8_t bits) {
  bits_[static_cast<std::size_t>(y) * words_per_row_ + static_cast<std::size_t>(x / kWordBits)] |=
      static_cast<uint64_t>(bits) << (x % kWordBits);
}

int ChangedPixels::nextColumn(const uint64_t* bits, int x, bool set) const {
  while (x < width_) {
    const uint64_t word = set ? bits[x / kWordBits] : ~bits[x / kWordBits];
    const uint64_t ahead = word >> (x % kWordBits);
    if (ahead != 0) return std::min(width_, x + std::countr_zero(ahead));
    x = (x / kWordBits + 1) * kWordBits;
  }
  return width_;
}

bool ChangedPixels::changedIn(int y, int x0, int x1) const {
  const uint64_t* bits = row(y);
  for (int x = x0; x < x1;) {
    const int offset = x % kWordBits;
    const int count = std::min(kWordBits - offset, x1 - x);
    const uint64_t mask =
        count == kWordBits ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << offset;
    if (bits[x / kWordBits] & mask) return true;
    x += count;
  }
  return false;
}

std::vector<ViewRect> ChangedPixels::areas(int band_rows) const {
  std::vector<ViewRect> areas;
  const int band = std::max(band_rows, 1);
  std::vector<uint64_t> columns(words_per_row_);
  for (int band_top = 0; band_top < height_; band_top += band) {
    const int band_end = std::min(band_top + band, height_);
    std::fill(columns.begin(), columns.end(), 0);
    for (int y = band_top; y < band_end; ++y) {
      const uint64_t* bits = row(y);
      for (std::size_t i = 0; i < words_per_row_; ++i) columns[i] |= bits[i];
    }
    int x = nextColumn(columns.data(), 0, true);
    while (x < width_) {
      const int first = x;
      int end = nextColumn(columns.data(), x, false);
      for (int next = nextColumn(columns.data(), end, true); next < width_ && next - end < kJoinGap;
           next = nextColumn(columns.data(), end, true)) {
        end = nextColumn(columns.data(), next, false);
      }
      int top = band_top;
      while (!changedIn(top, first, end)) ++top;
      int bottom = band_end;
      while (!changedIn(bottom - 1, first, end)) --bottom;
      areas.push_back({first, top, end - first, bottom - top});
      x = nextColumn(columns.data(), end, true);
    }
  }
  return areas;
}

std::vector<ViewRect> changedAreas(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, ViewSize size,
                                   int band_rows) {
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  const auto height = static_cast<std::size_t>(std::max(size.height, 0));
  if (before.size() < width * height * 3 || after.size() < width * height * 3) return {};
  ChangedPixels changed;
  changed.reset(size);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = (y * width + x) * 3;
      if (std::memcmp(before.data() + at, after.data() + at, 3) != 0) {
        changed.mark(static_cast<int>(x), static_cast<int>(y));
      }
    }
  }
  return changed.areas(band_rows);
}

}  // namespace morvo::host
