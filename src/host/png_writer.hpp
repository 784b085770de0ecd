#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace morvo::host {

// Writes 8-bit RGB pixels, row by row, as a PNG file. False on failure.
bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height);

}  // namespace morvo::host
