#pragma once

#include <cstdint>
#include <ctime>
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

// Creates `directory` if needed and claims morvo-YYYYMMDD-HHMMSS.png in it
// for the local time `taken`, or when that is taken the same name with -2
// up to -99, by creating it empty, so that no file is overwritten. Nothing
// when the directory cannot be made or every name is taken.
std::optional<std::filesystem::path> claimScreenshotPath(const std::filesystem::path& directory,
                                                         const std::tm& taken);

// Writes the picture, shown at 4:3, to a new file in `directory` named by
// the time it is taken. The path written, or nothing with the reason in
// `error`.
std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& directory,
                                                    const std::vector<uint8_t>& rgb,
                                                    ViewSize native, std::string& error);

}  // namespace morvo::host
