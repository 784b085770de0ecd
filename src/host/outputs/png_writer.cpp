#include "host/outputs/png_writer.hpp"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "host/outputs/output_file.hpp"

namespace morvo::host {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Captures are written often: the fastest compression keeps a headless run
// quick, and the screen's large flat areas still shrink well.
constexpr int kCompressionLevel = 1;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// One per thread, as a compressor may not be shared between threads.
libdeflate_compressor* compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> kept(
      libdeflate_alloc_compressor(kCompressionLevel));
  return kept.get();
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// Appends a chunk whose data are already in `out` from `data_at` on, after
// room left for its length and type.
void closeChunk(std::vector<uint8_t>& out, std::size_t data_at) {
  const std::size_t length = out.size() - data_at;
  uint8_t* head = out.data() + data_at - 8;
  for (int i = 0; i < 4; ++i) {
    head[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  }
  putBigEndian(out, libdeflate_crc32(0, out.data() + data_at - 4, length + 4));
}

std::size_t openChunk(std::vector<uint8_t>& out, const char (&type)[5]) {
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), type, type + 4);
  return out.size();
}

}  // namespace

bool encodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error) {
  png.clear();
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = "no picture to write";
    return false;
  }
  libdeflate_compressor* deflate = compressor();
  if (!deflate) throw std::bad_alloc();
  // Every row starts with its filter type, none: flat screens need none.
  const auto row_bytes = static_cast<size_t>(width) * 3;
  const auto rows = static_cast<size_t>(height);
  thread_local std::vector<uint8_t> filtered;
  filtered.resize(rows * (row_bytes + 1));
  for (size_t y = 0; y < rows; ++y) {
    filtered[y * (row_bytes + 1)] = 0;
    std::memcpy(&filtered[y * (row_bytes + 1) + 1], rgb.data() + y * row_bytes, row_bytes);
  }
  png.assign(kSignature.begin(), kSignature.end());
  std::size_t at = openChunk(png, "IHDR");
  putBigEndian(png, static_cast<uint32_t>(width));
  putBigEndian(png, static_cast<uint32_t>(height));
  // 8 bits per sample, RGB, deflate, the basic filters, no interlace.
  png.insert(png.end(), {8, 2, 0, 0, 0});
  closeChunk(png, at);
  at = openChunk(png, "IDAT");
  const std::size_t bound = libdeflate_zlib_compress_bound(deflate, filtered.size());
  png.resize(at + bound);
  const std::size_t packed =
      libdeflate_zlib_compress(deflate, filtered.data(), filtered.size(), png.data() + at, bound);
  if (packed == 0) {
    error = "the picture could not be compressed";
    return false;
  }
  png.resize(at + packed);
  closeChunk(png, at);
  closeChunk(png, openChunk(png, "IEND"));
  return true;
}

bool writePngFile(const std::filesystem::path& path, const std::vector<uint8_t>& png,
                  std::string& error) {
  OutputFile file;
  if (!file.open(path)) {
    error = file.failure();
    return false;
  }
  std::error_code ignored;
  try {
    file.write(png.data(), png.size());
  } catch (const std::bad_alloc&) {
    file.close();
    std::filesystem::remove(path, ignored);
    throw;
  }
  if (file.close()) return true;
  error = file.failure();
  std::filesystem::remove(path, ignored);
  return false;
}

bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error) {
  std::vector<uint8_t> png;
  return encodePng(rgb, width, height, png, error) && writePngFile(path, png, error);
}

}  // namespace morvo::host
