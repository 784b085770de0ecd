#include "host/convert/picture_conversion.hpp"

#include <algorithm>
#include <cstddef>

#include "host/convert/colour_quantizer.hpp"
#include "host/convert/gif87_writer.hpp"
#include "host/convert/palette_mapper.hpp"
#include "host/convert/screen_fit.hpp"

namespace morvo::host::convert {

std::optional<IndexedPicture> screenPicture(const RgbaImage& image, const PictureSettings& settings,
                                            std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "the picture has no pixels";
    return std::nullopt;
  }
  if (image.rgba.size() / 4 / static_cast<std::size_t>(image.width) <
      static_cast<std::size_t>(image.height)) {
    error = "the picture has fewer pixels than its size";
    return std::nullopt;
  }
  const RgbImage screen = fitToScreen(image);
  const ScreenArea area = fittedArea(image.width, image.height);
  const bool bars = area != ScreenArea{0, 0, kScreenWidth, kScreenHeight};
  constexpr Rgb kBlack{};

  std::vector<Rgb> palette;
  if (auto own = ownColours(screen.pixels, kMostColours)) {
    palette = std::move(*own);
  } else {
    std::vector<Rgb> inside;
    inside.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = area.top; y < area.top + area.height; ++y) {
      for (int x = area.left; x < area.left + area.width; ++x) inside.push_back(screen.at(x, y));
    }
    palette = choosePalette(inside, bars ? kMostColours - 1 : kMostColours);
    if (bars && std::find(palette.begin(), palette.end(), kBlack) == palette.end()) {
      palette.push_back(kBlack);
    }
  }
  const auto black = std::find(palette.begin(), palette.end(), kBlack);
  const auto background =
      static_cast<uint8_t>(black == palette.end() ? 0 : black - palette.begin());

  IndexedPicture picture{kScreenWidth, kScreenHeight, palette, {}, background};
  picture.pixels = mapToPalette(screen, area, palette, settings.dither, background);
  return picture;
}

std::optional<std::vector<uint8_t>> convertPicture(const RgbaImage& image,
                                                   const PictureSettings& settings,
                                                   std::string& error) {
  const auto picture = screenPicture(image, settings, error);
  if (!picture) return std::nullopt;
  return gif87File(*picture);
}

}  // namespace morvo::host::convert
