#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace morvo::host {

// Encodes 8-bit RGB pixels, row by row, as the bytes of a PNG file. On
// failure, returns false with the reason in `error`; throws std::bad_alloc
// when there is no memory for it, as everything else does. Safe to call
// from several threads at once.
bool encodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error);

// A picture of colour indices, one byte a pixel row by row, and the colours
// they stand for (an RGB triple each), as the VGA holds it.
struct IndexedPicture {
  std::vector<uint8_t> indices;
  std::array<uint8_t, 768> colours{};
  int width = 0;
  int height = 0;
};

// Encodes an indexed picture as the bytes of an 8-bit palette PNG whose
// palette holds the colours up to the highest index used, and whose pHYs
// chunk gives the pixel aspect that shows the picture at 4:3 (5:6 for
// 320x200 and 640x400, 1:1 for 640x480). Its pixels decode to the RGB
// picture of the indices. On failure, returns false with the reason in
// `error`. Safe to call from several threads at once.
bool encodeIndexedPng(const IndexedPicture& picture, std::vector<uint8_t>& png, std::string& error);

// The pHYs chunk's pixels per unit across and down that show a picture of
// this size at 4:3, in lowest terms.
std::pair<uint32_t, uint32_t> aspectForFourThree(int width, int height);

// Writes encoded bytes as the file `path`. On failure, returns false with
// the reason in `error` and leaves no file behind.
bool writePngFile(const std::filesystem::path& path, const std::vector<uint8_t>& png,
                  std::string& error);

// Both of the above.
bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error);

}  // namespace morvo::host
