#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/convert/picture.hpp"

namespace morvo::host::convert {

struct PictureSettings {
  bool dither = false;  // Floyd-Steinberg error diffusion
};

// The screen the presentation shows for `image`: fitted into 320x200 with
// black bars (fittedArea), in at most 256 colours. A screen of 256 colours
// or fewer keeps them exactly; otherwise the colours are chosen for the
// DAC's 6 bits (choosePalette), black kept for the bars. The background is
// the bars' black. Nothing, with the reason in `error`, when the image has
// no pixels or fewer bytes than its size needs.
std::optional<IndexedPicture> screenPicture(const RgbaImage& image, const PictureSettings& settings,
                                            std::string& error);

// The GIF87a file of screenPicture(image): one that the presentation shows.
std::optional<std::vector<uint8_t>> convertPicture(const RgbaImage& image,
                                                   const PictureSettings& settings,
                                                   std::string& error);

}  // namespace morvo::host::convert
