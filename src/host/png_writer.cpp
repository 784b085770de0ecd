#include "host/png_writer.hpp"

#include <png.h>

#include <cstdio>

#include "host/output_file.hpp"

namespace morvo::host {

namespace {

// What libpng's callbacks reach: the file, and the first problem met.
struct PngTarget {
  std::filesystem::path path;
  OutputFile file;
  std::string problem;
};

PngTarget& targetOf(png_structp png) {
  return *static_cast<PngTarget*>(png_get_io_ptr(png));
}

PngTarget& reportTargetOf(png_structp png) {
  return *static_cast<PngTarget*>(png_get_error_ptr(png));
}

void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
  PngTarget& target = targetOf(png);
  if (!target.file.write(bytes, count)) png_error(png, target.file.failure().c_str());
}

void flushBytes(png_structp png) {
  PngTarget& target = targetOf(png);
  if (!target.file.flush()) png_error(png, target.file.failure().c_str());
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  PngTarget& target = reportTargetOf(png);
  if (target.problem.empty()) target.problem = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "morvo: %s: %s\n", reportTargetOf(png).path.c_str(), message);
}

// libpng unwinds to its setjmp: nothing here may need a destructor.
bool encode(png_structp png, png_infop info, const std::vector<uint8_t>& rgb, int width,
            int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Captures are written often: fast compression keeps a headless run quick.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
              int height, std::string& error) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) {
    error = "no picture to write";
    return false;
  }
  PngTarget target;
  target.path = path;
  if (!target.file.open(path)) {
    error = target.file.failure();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info) {
    png_set_write_fn(png, &target, writeBytes, flushBytes);
    written = encode(png, info, rgb, width, height);
  }
  png_destroy_write_struct(&png, &info);
  if (!target.file.close()) written = false;
  if (!written) {
    error = !target.problem.empty() ? target.problem
            : target.file.failed()  ? target.file.failure()
                                    : "libpng could not start";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return written;
}

}  // namespace morvo::host
