#include "host/sdl/screenshot.hpp"

#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "host/outputs/png_writer.hpp"

namespace morvo::host {

namespace {

// Screenshots taken within one second are numbered up to this.
constexpr int kLastNumber = 99;

}  // namespace

ViewSize screenshotSize(ViewSize native) {
  // 320x200 is 5x6 whole pixels at 1600x1200. Text mode at 1280x960 keeps a
  // viewable size; its rows repeat 2 or 3 times.
  if (native == ViewSize{320, 200}) return {1600, 1200};
  if (native == ViewSize{640, 400}) return {1280, 960};
  if (native.width * 3 == native.height * 4) return native;
  return {native.width, native.width * 3 / 4};
}

std::vector<uint8_t> scaleNearest(const std::vector<uint8_t>& rgb, ViewSize from, ViewSize to) {
  if (to.width <= 0 || to.height <= 0 || from.width <= 0 || from.height <= 0 ||
      rgb.size() <
          static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height) * 3) {
    return {};
  }
  std::vector<uint8_t> out(static_cast<std::size_t>(to.width) *
                           static_cast<std::size_t>(to.height) * 3);
  uint8_t* dst = out.data();
  for (int y = 0; y < to.height; ++y) {
    const int64_t source_y = static_cast<int64_t>(y) * from.height / to.height;
    const uint8_t* row =
        rgb.data() + static_cast<std::size_t>(source_y) * static_cast<std::size_t>(from.width) * 3;
    for (int x = 0; x < to.width; ++x) {
      const int64_t source_x = static_cast<int64_t>(x) * from.width / to.width;
      const uint8_t* pixel = row + source_x * 3;
      *dst++ = pixel[0];
      *dst++ = pixel[1];
      *dst++ = pixel[2];
    }
  }
  return out;
}

std::optional<std::filesystem::path> claimScreenshotPath(const std::filesystem::path& directory,
                                                         const std::tm& taken) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (!std::filesystem::is_directory(directory, ec)) return std::nullopt;
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "morvo-%Y%m%d-%H%M%S", &taken) == 0) return std::nullopt;
  for (int number = 1; number <= kLastNumber; ++number) {
    const std::string name =
        std::string(stamp) + (number == 1 ? "" : "-" + std::to_string(number)) + ".png";
    const std::filesystem::path path = directory / name;
    // "x": the open fails when the file exists, even if another process
    // made it a moment ago.
    if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
      std::fclose(file);
      return path;
    }
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& directory,
                                                    const std::vector<uint8_t>& rgb,
                                                    ViewSize native, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm taken{};
  localtime_r(&now, &taken);
  const auto path = claimScreenshotPath(directory, taken);
  if (!path) {
    error = "cannot make a new file in " + directory.string();
    return std::nullopt;
  }
  const ViewSize shown = screenshotSize(native);
  std::string reason;
  if (!writePng(*path, scaleNearest(rgb, native, shown), shown.width, shown.height, reason)) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    error = "cannot write " + path->string() + ": " + reason;
    return std::nullopt;
  }
  return path;
}

}  // namespace morvo::host
