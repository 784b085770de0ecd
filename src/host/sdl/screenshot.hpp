#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/live/view_geometry.hpp"

namespace morvo::host {

// The size at which a screenshot shows a picture of `native` pixels: 4:3,
// as the monitor showed it, with whole pixels where the sizes allow.
ViewSize screenshotSize(ViewSize native);

// RGB pixels (3 bytes each) scaled to `to` by repeating the nearest pixel;
// empty when the sizes do not fit the pixels.
std::vector<uint8_t> scaleNearest(const std::vector<uint8_t>& rgb, ViewSize from, ViewSize to);

// Creates `directory` if needed and claims the first free morvoNNNN.png in
// it (0000 to 9999) by creating it empty, so that no file is overwritten.
// Nothing when the directory cannot be made or every number is taken.
std::optional<std::filesystem::path> claimScreenshotPath(const std::filesystem::path& directory);

// Writes the picture, shown at 4:3, to the next free file in `directory`.
// The path written, or nothing with the reason in `error`.
std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& directory,
                                                    const std::vector<uint8_t>& rgb,
                                                    ViewSize native, std::string& error);

}  // namespace morvo::host
