#include "host/png_writer.hpp"

#include <png.h>

#include <cstdio>

#include "host/output_file.hpp"

namespace morvo::host {

namespace {

// What libpng's callbacks reach: the file it is for, the bytes so far, and
// the first problem met.
struct PngTarget {
  const std::filesystem::path* path;
  std::vector<uint8_t>* bytes;
  std::string problem;
};

PngTarget& targetOf(png_structp png) {
  return *static_cast<PngTarget*>(png_get_io_ptr(png));
}

PngTarget& reportTargetOf(png_structp png) {
  return *static_cast<PngTarget*>(png_get_error_ptr(png));
}

void appendBytes(png_structp png, png_bytep bytes, png_size_t count) {
  std::vector<uint8_t>& out = *targetOf(png).bytes;
  out.insert(out.end(), bytes, bytes + count);
}

void flushNothing(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  PngTarget& target = reportTargetOf(png);
  if (target.problem.empty()) target.problem = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "morvo: %s: %s\n", reportTargetOf(png).path->c_str(), message);
}

// libpng unwinds to its setjmp: nothing here may need a destructor.
bool encodeRows(png_structp png, png_infop info, const std::vector<uint8_t>& rgb, int width,
                int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Captures are written often: the fastest compression keeps a headless
  // run quick, and the screen's large flat areas still shrink well.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto row_bytes = static_cast<size_t>(width) * 3;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    png_write_row(png, rgb.data() + y * row_bytes);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool encodePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
               int height, std::vector<uint8_t>& png, std::string& error) {
  png.clear();
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = "no picture to write";
    return false;
  }
  PngTarget target{&path, &png, {}};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, onError, onWarning);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  bool encoded = false;
  if (info) {
    png_set_write_fn(writer, &target, appendBytes, flushNothing);
    encoded = encodeRows(writer, info, rgb, width, height);
  }
  png_destroy_write_struct(&writer, &info);
  if (!encoded) error = !target.problem.empty() ? target.problem : "libpng could not start";
  return encoded;
}

bool writePngFile(const std::filesystem::path& path, const std::vector<uint8_t>& png,
                  std::string& error) {
  OutputFile file;
  if (!file.open(path)) {
    error = file.failure();
    return false;
  }
  file.write(png.data(), png.size());
  if (file.close()) return true;
  error = file.failure();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error) {
  std::vector<uint8_t> png;
  return encodePng(path, rgb, width, height, png, error) && writePngFile(path, png, error);
}

}  // namespace morvo::host
