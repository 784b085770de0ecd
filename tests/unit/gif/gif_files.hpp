#pragma once

// GIF files for tests: encoded by giflib, or put together byte by byte with
// codes packed as the decoder reads them; and giflib's decode of a file as
// the picture that the frame buffer and the DAC should then show.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "machine/default_palette.hpp"

namespace morvo::test {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// A picture for giflib to encode as GIF87a with a global colour map.
struct GifPicture {
  int screen_width = kScreenWidth;
  int screen_height = kScreenHeight;
  int colour_bits = 8;  // 2^colour_bits colours in the global map
  int background = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<uint8_t> map;     // red, green, blue per colour; empty: a made-up ramp
  std::vector<uint8_t> pixels;  // width x height, row by row
};

// The order in which an interlaced GIF stores the rows of an image.
inline std::vector<int> interlacedRowOrder(int height) {
  std::vector<int> rows;
  const std::array<std::array<int, 2>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [first, step] : passes) {
    for (int y = first; y < height; y += step) rows.push_back(y);
  }
  return rows;
}

// A colour map whose entries all differ, so that every wrong index shows.
inline std::vector<uint8_t> rampMap(int colours) {
  std::vector<uint8_t> map;
  for (int i = 0; i < colours; ++i) {
    map.push_back(static_cast<uint8_t>(255 - i));
    map.push_back(static_cast<uint8_t>((i * 37 + 11) & 0xFF));
    map.push_back(static_cast<uint8_t>((i * 4) & 0xFF));
  }
  return map;
}

// Pixels that the LZW table has to work on: runs, repeats and noise.
inline std::vector<uint8_t> patternPixels(int width, int height, int colours, uint32_t seed = 1) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      int value = 0;
      if (y % 7 < 3) {
        value = (x / 5 + y) % colours;  // runs
      } else if (y % 7 < 5) {
        value = ((x * y) / 16) % colours;  // slowly changing pattern
      } else {
        value = static_cast<int>((state >> 16) % static_cast<uint32_t>(colours));  // noise
      }
      pixels[static_cast<std::size_t>(y * width + x)] = static_cast<uint8_t>(value);
    }
  }
  return pixels;
}

// Pixels of uniform noise over all 256 colours.
inline std::vector<uint8_t> noisePixels(std::size_t count, uint32_t seed) {
  std::vector<uint8_t> pixels(count);
  uint32_t state = seed;
  for (uint8_t& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

// An image of patternPixels at (left, top), on a logical screen of at least
// 320x200 that holds it.
inline GifPicture patternPicture(int colour_bits, int left, int top, int width, int height,
                                 bool interlaced, int background, uint32_t seed) {
  GifPicture p;
  p.colour_bits = colour_bits;
  p.left = left;
  p.top = top;
  p.width = width;
  p.height = height;
  p.interlaced = interlaced;
  p.background = background;
  p.screen_width = std::max(kScreenWidth, left + width);
  p.screen_height = std::max(kScreenHeight, top + height);
  p.pixels = patternPixels(width, height, 1 << colour_bits, seed);
  return p;
}

inline std::vector<uint8_t> encodeWithGiflib(const GifPicture& picture) {
  std::vector<uint8_t> out;
  const auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<std::vector<uint8_t>*>(gif->UserData);
    sink->insert(sink->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  if (gif == nullptr) return {};
  EGifSetGifVersion(gif, false);
  const int colours = 1 << picture.colour_bits;
  const std::vector<uint8_t> map_bytes = picture.map.empty() ? rampMap(colours) : picture.map;
  std::vector<GifColorType> colour_table(static_cast<std::size_t>(colours));
  for (std::size_t i = 0; i < colour_table.size(); ++i) {
    colour_table[i] = {map_bytes[3 * i], map_bytes[3 * i + 1], map_bytes[3 * i + 2]};
  }
  ColorMapObject* map = GifMakeMapObject(colours, colour_table.data());
  bool ok = EGifPutScreenDesc(gif, picture.screen_width, picture.screen_height, picture.colour_bits,
                              picture.background, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height,
                              picture.interlaced, nullptr) == GIF_OK;
  std::vector<int> rows;
  if (picture.interlaced) {
    rows = interlacedRowOrder(picture.height);
  } else {
    for (int y = 0; y < picture.height; ++y) rows.push_back(y);
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(picture.width));
  for (const int y : rows) {
    std::memcpy(line.data(), picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * picture.width,
                line.size());
    ok = ok && EGifPutLine(gif, line.data(), picture.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok ? out : std::vector<uint8_t>{};
}

// The same file without its global colour map: flag bit 7 cleared, the map's
// bytes taken out.
inline std::vector<uint8_t> withoutGlobalMap(std::vector<uint8_t> file) {
  if (file.size() < 13 || (file[10] & 0x80) == 0) return file;
  const std::size_t map_bytes = 3u << ((file[10] & 7) + 1);
  file[10] = static_cast<uint8_t>(file[10] & 0x7F);
  file.erase(file.begin() + 13, file.begin() + 13 + static_cast<std::ptrdiff_t>(map_bytes));
  return file;
}

// A file written field by field.
struct GifBytes {
  std::vector<uint8_t> bytes;

  GifBytes& raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  GifBytes& byte(int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  GifBytes& word(int value) { return byte(value & 0xFF).byte((value >> 8) & 0xFF); }
  GifBytes& signature(const std::string& text = "GIF87a") {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  GifBytes& screen(int width, int height, int flags, int background, int reserved = 0) {
    return word(width).word(height).byte(flags).byte(background).byte(reserved);
  }
  GifBytes& extension(int label, const std::vector<std::vector<uint8_t>>& sub_blocks) {
    byte(0x21).byte(label);
    for (const auto& block : sub_blocks) byte(static_cast<int>(block.size())).raw(block);
    return byte(0);
  }
  GifBytes& image(int left, int top, int width, int height, int flags, int min_code_size) {
    return byte(0x2C).word(left).word(top).word(width).word(height).byte(flags).byte(min_code_size);
  }
  // The image data in sub-blocks of at most `block_size` bytes, then the
  // block terminator.
  GifBytes& data(const std::vector<uint8_t>& code_bytes, std::size_t block_size = 255) {
    for (std::size_t at = 0; at < code_bytes.size(); at += block_size) {
      const std::size_t n = std::min(block_size, code_bytes.size() - at);
      byte(static_cast<int>(n));
      bytes.insert(bytes.end(), code_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   code_bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return byte(0);
  }
};

// A 256-colour file around a hand-made code stream, on a 320x200 screen.
inline std::vector<uint8_t> handMadeGif(int background, int left, int top, int width, int height,
                                        int flags, int min_code_size,
                                        const std::vector<uint8_t>& code_bytes) {
  return GifBytes{}
      .signature()
      .screen(kScreenWidth, kScreenHeight, 0x87, background)
      .raw(rampMap(256))
      .image(left, top, width, height, flags, min_code_size)
      .data(code_bytes)
      .byte(0x3B)
      .bytes;
}

// Packs codes least significant bit first, each at the width a GIF decoder
// reads it at: the width grows once the entry at 2^width - 1 has been added,
// up to 12 bits; a clear code resets it; the code after a clear adds no entry.
class CodeWriter {
 public:
  explicit CodeWriter(int min_code_size)
      : min_code_size_(min_code_size),
        width_(min_code_size + 1),
        next_code_((1 << min_code_size) + 2) {}

  int clearCode() const { return 1 << min_code_size_; }
  int endCode() const { return clearCode() + 1; }
  int width() const { return width_; }
  int nextCode() const { return next_code_; }

  CodeWriter& clear() {
    put(clearCode(), width_);
    width_ = min_code_size_ + 1;
    next_code_ = clearCode() + 2;
    after_clear_ = true;
    return *this;
  }
  CodeWriter& end() {
    put(endCode(), width_);
    return *this;
  }
  // A pixel or table code, with the entry it adds.
  CodeWriter& code(int value) {
    put(value, width_);
    if (after_clear_) {
      after_clear_ = false;
    } else if (next_code_ < 4096) {
      ++next_code_;
      if (next_code_ > (1 << width_) - 1 && width_ < 12) ++width_;
    }
    return *this;
  }
  // Bits as they stand, with no bookkeeping.
  CodeWriter& put(int value, int width) {
    for (int bit = 0; bit < width; ++bit) {
      if (bit_count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> bit) & 1)
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | 1 << (bit_count_ % 8));
      ++bit_count_;
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int min_code_size_ = 0;
  int width_ = 0;
  int next_code_ = 0;
  bool after_clear_ = true;
  std::vector<uint8_t> bytes_;
  int bit_count_ = 0;
};

// giflib's reading of a file: the first image, de-interlaced, and the
// global colour map.
struct GiflibPicture {
  bool ok = false;
  int background = 0;
  std::vector<GifColorType> map;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> raster;
};

inline GiflibPicture decodeWithGiflib(const std::vector<uint8_t>& file) {
  struct Source {
    const std::vector<uint8_t>* file;
    std::size_t at;
  } source{&file, 0};
  const auto read = [](GifFileType* gif, GifByteType* into, int length) {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length), s->file->size() - s->at);
    std::memcpy(into, s->file->data() + s->at, n);
    s->at += n;
    return static_cast<int>(n);
  };
  GiflibPicture picture;
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (gif == nullptr) return picture;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    picture.ok = true;
    picture.background = gif->SBackGroundColor;
    if (gif->SColorMap != nullptr) {
      picture.map.assign(gif->SColorMap->Colors,
                         gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    }
    picture.left = image.ImageDesc.Left;
    picture.top = image.ImageDesc.Top;
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    picture.raster.assign(image.RasterBits, image.RasterBits + static_cast<std::ptrdiff_t>(
                                                                   picture.width * picture.height));
  }
  DGifCloseFile(gif, &error);
  return picture;
}

// The visible screen after the picture: the background everywhere, the
// image at its place, cut at the screen's edges.
inline std::vector<uint8_t> expectedScreen(const GiflibPicture& picture) {
  std::vector<uint8_t> screen(kScreenPixels, static_cast<uint8_t>(picture.background));
  for (int y = 0; y < picture.height; ++y) {
    const int sy = picture.top + y;
    if (sy < 0 || sy >= kScreenHeight) continue;
    for (int x = 0; x < picture.width; ++x) {
      const int sx = picture.left + x;
      if (sx < 0 || sx >= kScreenWidth) continue;
      screen[static_cast<std::size_t>(sy * kScreenWidth + sx)] =
          picture.raster[static_cast<std::size_t>(y * picture.width + x)];
    }
  }
  return screen;
}

// The DAC after the picture: the colour map divided by 4 over mode 13h's
// default palette.
inline machine::Palette expectedDac(const GiflibPicture& picture) {
  machine::Palette dac = machine::defaultPalette256();
  for (std::size_t i = 0; i < picture.map.size() && i < dac.size(); ++i) {
    dac[i] = {static_cast<uint8_t>(picture.map[i].Red / 4),
              static_cast<uint8_t>(picture.map[i].Green / 4),
              static_cast<uint8_t>(picture.map[i].Blue / 4)};
  }
  return dac;
}

}  // namespace morvo::test
