#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvo::host {

// Encodes 8-bit RGB pixels, row by row, as the bytes of a PNG file. On
// failure, returns false with the reason in `error`; throws std::bad_alloc
// when there is no memory for it, as everything else does. Safe to call
// from several threads at once.
bool encodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error);

// Writes encoded bytes as the file `path`. On failure, returns false with
// the reason in `error` and leaves no file behind.
bool writePngFile(const std::filesystem::path& path, const std::vector<uint8_t>& png,
                  std::string& error);

// Both of the above.
bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error);

}  // namespace morvo::host
