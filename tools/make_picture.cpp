// Writes the presentation's picture: a view into the Mandelbrot set's
// seahorse valley, 320x200 in 256 colours, as an interlaced GIF87a with one
// global colour map, no local map and no extensions.
//
// To regenerate the shipped file, from the repository's root:
//   cmake -S . -B build && cmake --build build --target make_picture
//   build/tools/make_picture 'assets/vok^49.gif'
//
// Nothing random goes in: a build gives the same bytes on every run.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kColours = 256;
constexpr int kBitsPerPixel = 8;
constexpr int kSamplesPerAxis = 4;
constexpr int kMaxIterations = 2000;
constexpr double kEscapeRadiusSquared = 256.0 * 256.0;

// The view: centre and width on the complex plane; the height follows the
// picture's aspect on a 4:3 screen of non-square pixels.
constexpr double kCentreRe = -0.7436438870371587;
constexpr double kCentreIm = 0.1318259042053120;
constexpr double kViewWidth = 0.0065;
constexpr double kViewHeight = kViewWidth * 3.0 / 4.0;

// Colour 0 is the set itself; 1 to 255 run once around a colour wheel that
// the escape time walks through several times.
constexpr double kBandsPerDecade = 2.6;
constexpr double kPi = 3.14159265358979323846;

GifColorType wheelColour(double t) {
  const std::array<double, 3> phase{0.00, 0.10, 0.20};
  const std::array<double, 3> swing{0.50, 0.45, 0.50};
  std::array<uint8_t, 3> rgb{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double v = 0.5 + swing[c] * std::cos(2.0 * kPi * (t + phase[c]));
    // A soft highlight on one part of the wheel, so that the filaments read.
    const double glow = std::pow(std::max(0.0, std::cos(2.0 * kPi * (t - 0.62))), 24.0);
    rgb[c] = static_cast<uint8_t>(std::clamp((v * 0.85 + glow * 0.35) * 255.0, 0.0, 255.0));
  }
  return GifColorType{rgb[0], rgb[1], rgb[2]};
}

std::vector<GifColorType> makePalette() {
  std::vector<GifColorType> palette(kColours);
  palette[0] = GifColorType{0, 0, 0};
  for (int i = 1; i < kColours; ++i) {
    palette[static_cast<std::size_t>(i)] = wheelColour(static_cast<double>(i - 1) / (kColours - 1));
  }
  return palette;
}

// The smooth escape time of c, or a negative value inside the set.
double escapeTime(std::complex<double> c) {
  std::complex<double> z = 0.0;
  for (int n = 0; n < kMaxIterations; ++n) {
    z = z * z + c;
    const double r2 = std::norm(z);
    if (r2 > kEscapeRadiusSquared) return n + 1.0 - std::log2(0.5 * std::log(r2));
  }
  return -1.0;
}

uint8_t pixelIndex(int x, int y) {
  double sum = 0.0;
  int escaped = 0;
  for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
    for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
      const double u = (x + (sx + 0.5) / kSamplesPerAxis) / kWidth - 0.5;
      const double v = (y + (sy + 0.5) / kSamplesPerAxis) / kHeight - 0.5;
      const double t = escapeTime({kCentreRe + u * kViewWidth, kCentreIm - v * kViewHeight});
      if (t >= 0.0) {
        sum += std::log10(t);
        ++escaped;
      }
    }
  }
  if (escaped * 2 < kSamplesPerAxis * kSamplesPerAxis) return 0;
  const double band = sum / escaped * kBandsPerDecade;
  const double wheel = band - std::floor(band);
  return static_cast<uint8_t>(1 + std::min(kColours - 2, static_cast<int>(wheel * (kColours - 1))));
}

// The rows in the order of an interlaced GIF: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> interlacedRows() {
  std::vector<int> rows;
  const std::array<std::array<int, 2>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [first, step] : passes) {
    for (int y = first; y < kHeight; y += step) rows.push_back(y);
  }
  return rows;
}

bool writeGif(const char* path, std::vector<uint8_t>& pixels) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path, false, &error);
  if (gif == nullptr) {
    std::fprintf(stderr, "make_picture: cannot create %s: %s\n", path, GifErrorString(error));
    return false;
  }
  EGifSetGifVersion(gif, false);
  std::vector<GifColorType> palette = makePalette();
  ColorMapObject* map = GifMakeMapObject(kColours, palette.data());
  bool ok =
      map != nullptr && EGifPutScreenDesc(gif, kWidth, kHeight, kBitsPerPixel, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, true, nullptr) == GIF_OK;
  for (const int y : interlacedRows()) {
    ok = ok && EGifPutLine(gif, pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth) ==
                   GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) std::fprintf(stderr, "make_picture: writing %s failed\n", path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_picture OUTPUT.gif\n");
    return 2;
  }
  std::vector<uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = pixelIndex(x, y);
    }
  }
  return writeGif(argv[1], pixels) ? 0 : 1;
}
