#include "host/outputs/png_writer.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include "host/outputs/output_file.hpp"

namespace morvo::host {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Captures are written often: ISA-L's fastest level that still finds
// repeats far back keeps a headless run quick (four times as fast as
// libdeflate's fastest on the captured frames, the files a twentieth
// larger), and the screen's large flat areas still shrink well.
constexpr int kCompressionLevel = 1;

// One set of working memory per thread, as a compression may not share it;
// on the heap, as it is large for every thread to hold.
struct Compressor {
  std::unique_ptr<isal_zstream> stream = std::make_unique<isal_zstream>();
  std::vector<uint8_t> level_memory = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
};

Compressor& compressor() {
  thread_local Compressor kept;
  return kept;
}

// Room for `bytes` compressed: where they do not shrink, they are stored
// as they are, in blocks of at most 65535 bytes of five bytes' head each,
// behind the zlib stream's head and checksum.
std::size_t compressBound(std::size_t bytes) {
  return bytes + 5 * (bytes / 65535 + 1) + 6;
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
  putBigEndian(out,
               static_cast<uint32_t>(crc32_gzip_refl(0, out.data() + data_at - 4, length + 4)));
}

std::size_t openChunk(std::vector<uint8_t>& out, const char (&type)[5]) {
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), type, type + 4);
  return out.size();
}

}  // namespace

namespace {

// Appends IDAT with `rows` rows of `row_bytes` each, every one led by its
// filter type, none: flat screens need none.
bool appendImageData(const uint8_t* pixels, std::size_t row_bytes, std::size_t rows,
                     std::vector<uint8_t>& png, std::string& error) {
  thread_local std::vector<uint8_t> filtered;
  filtered.resize(rows * (row_bytes + 1));
  for (size_t y = 0; y < rows; ++y) {
    filtered[y * (row_bytes + 1)] = 0;
    std::memcpy(&filtered[y * (row_bytes + 1) + 1], pixels + y * row_bytes, row_bytes);
  }
  const std::size_t at = openChunk(png, "IDAT");
  const std::size_t bound = compressBound(filtered.size());
  png.resize(at + bound);
  Compressor& deflate = compressor();
  isal_zstream& stream = *deflate.stream;
  isal_deflate_stateless_init(&stream);
  stream.level = kCompressionLevel;
  stream.level_buf = deflate.level_memory.data();
  stream.level_buf_size = static_cast<uint32_t>(deflate.level_memory.size());
  stream.gzip_flag = IGZIP_ZLIB;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  stream.next_in = filtered.data();
  stream.avail_in = static_cast<uint32_t>(filtered.size());
  stream.next_out = png.data() + at;
  stream.avail_out = static_cast<uint32_t>(bound);
  if (isal_deflate_stateless(&stream) != COMP_OK) {
    error = "the picture could not be compressed";
    return false;
  }
  const std::size_t packed = stream.total_out;
  png.resize(at + packed);
  closeChunk(png, at);
  return true;
}

// The signature and IHDR: 8 bits per sample, deflate, the basic filters,
// no interlace.
void startPng(std::vector<uint8_t>& png, int width, int height, uint8_t colour_type) {
  png.assign(kSignature.begin(), kSignature.end());
  const std::size_t at = openChunk(png, "IHDR");
  putBigEndian(png, static_cast<uint32_t>(width));
  putBigEndian(png, static_cast<uint32_t>(height));
  png.insert(png.end(), {8, colour_type, 0, 0, 0});
  closeChunk(png, at);
}

constexpr uint8_t kTruecolour = 2;
constexpr uint8_t kIndexed = 3;

}  // namespace

bool encodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
               std::string& error) {
  png.clear();
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = "no picture to write";
    return false;
  }
  startPng(png, width, height, kTruecolour);
  if (!appendImageData(rgb.data(), static_cast<size_t>(width) * 3, static_cast<size_t>(height), png,
                       error)) {
    return false;
  }
  closeChunk(png, openChunk(png, "IEND"));
  return true;
}

std::pair<uint32_t, uint32_t> aspectForFourThree(int width, int height) {
  // A pixel is 4h / 3w as wide as it is high; the chunk counts pixels per
  // unit, the inverse.
  const auto across = static_cast<uint32_t>(3 * std::max(width, 1));
  const auto down = static_cast<uint32_t>(4 * std::max(height, 1));
  const uint32_t common = std::gcd(across, down);
  return {across / common, down / common};
}

bool encodeIndexedPng(const IndexedPicture& picture, std::vector<uint8_t>& png,
                      std::string& error) {
  png.clear();
  const auto pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.indices.size() < pixels) {
    error = "no picture to write";
    return false;
  }
  startPng(png, picture.width, picture.height, kIndexed);
  const uint8_t highest = *std::max_element(picture.indices.begin(),
                                            picture.indices.begin() + static_cast<long>(pixels));
  std::size_t at = openChunk(png, "PLTE");
  png.insert(png.end(), picture.colours.begin(),
             picture.colours.begin() + (static_cast<long>(highest) + 1) * 3);
  closeChunk(png, at);
  const auto [across, down] = aspectForFourThree(picture.width, picture.height);
  at = openChunk(png, "pHYs");
  putBigEndian(png, across);
  putBigEndian(png, down);
  png.push_back(0);  // the unit is unknown: the two give the aspect only
  closeChunk(png, at);
  if (!appendImageData(picture.indices.data(), static_cast<size_t>(picture.width),
                       static_cast<size_t>(picture.height), png, error)) {
    return false;
  }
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
