// Makes a desktop icon from the shipped picture. The presentation's own
// decoder draws the picture on a headless emulated PC; the screen, at the
// 4:3 shape the window shows it in, is scaled by nearest neighbour (so its
// pixels stay sharp) to fill a SIZE x SIZE square from side to side, with
// transparent bands above and below.
// OUT.inc is the same icon's RGBA bytes as a C initialiser list, for the
// window to set as its own icon without a decoder of its own.
//
//   make_icon DATA_DIR SIZE OUT.png|OUT.inc

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "machine/machine.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"

namespace {

constexpr int kSmallestSize = 16;
constexpr int kLargestSize = 1024;
constexpr std::size_t kChannels = 4;  // RGBA

struct Screen {
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
};

// Decodes DATA_DIR's picture into mode 13h and takes the screen before the
// program's end returns the display to text mode.
bool drawPicture(const std::string& data_dir, Screen& screen) {
  morvo::machine::MachineConfig config;
  config.current_directory = data_dir;
  config.sound_card = false;
  morvo::machine::Machine pc(config);
  const auto reason = morvo::platform::runProgram(pc, [&] {
    morvo::gif::resetGifState();
    morvo::platform::setMode(morvo::platform::kMode13h);
    morvo::gif::showGifPicture();
    pc.vga().render(screen.rgb, screen.width, screen.height);
  });
  return reason == morvo::platform::EndReason::normal && screen.width > 0 && screen.height > 0;
}

std::vector<uint8_t> iconOf(const Screen& screen, int size) {
  std::vector<uint8_t> rgba(
      static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * kChannels, 0);
  const int shown_height = size * 3 / 4;
  const int top = (size - shown_height) / 2;
  for (int y = 0; y < shown_height; ++y) {
    const int source_y = y * screen.height / shown_height;
    for (int x = 0; x < size; ++x) {
      const int source_x = x * screen.width / size;
      const uint8_t* from =
          &screen.rgb[(static_cast<std::size_t>(source_y) * static_cast<std::size_t>(screen.width) +
                       static_cast<std::size_t>(source_x)) *
                      3];
      uint8_t* to = &rgba[(static_cast<std::size_t>(top + y) * static_cast<std::size_t>(size) +
                           static_cast<std::size_t>(x)) *
                          kChannels];
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
  return rgba;
}

bool writeRgbaPng(const char* path, const std::vector<uint8_t>& rgba, int size) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size) *
                                         kChannels);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
}

bool writeInitialiser(const char* path, const std::vector<uint8_t>& rgba) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "w"), std::fclose);
  if (!file) return false;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    std::fprintf(file.get(), "%u,%s", static_cast<unsigned>(rgba[i]), i % 16 == 15 ? "\n" : "");
  }
  return std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon DATA_DIR SIZE OUT.png|OUT.inc\n");
    return 64;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || size < kSmallestSize || size > kLargestSize) {
    std::fprintf(stderr, "make_icon: SIZE must be %d to %d\n", kSmallestSize, kLargestSize);
    return 64;
  }
  Screen screen;
  if (!drawPicture(argv[1], screen)) {
    std::fprintf(stderr, "make_icon: the picture in %s could not be shown\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> icon = iconOf(screen, static_cast<int>(size));
  const bool written = endsWith(argv[3], ".inc")
                           ? writeInitialiser(argv[3], icon)
                           : writeRgbaPng(argv[3], icon, static_cast<int>(size));
  if (!written) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
