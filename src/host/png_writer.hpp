#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvo::host {

// Writes 8-bit RGB pixels, row by row, as a PNG file. On failure, returns
// false with the reason in `error` and leaves no file behind; libpng's own
// errors and warnings come back as that reason instead of lines of its own.
bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error);

}  // namespace morvo::host
