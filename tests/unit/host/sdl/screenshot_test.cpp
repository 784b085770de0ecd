#include "host/sdl/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>

#include "support/harness.hpp"

namespace morvo::host {
namespace {

namespace fs = std::filesystem;

// Every pixel different from its neighbours, so that a misplaced one shows.
std::vector<uint8_t> pattern(ViewSize size) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      rgb.push_back(static_cast<uint8_t>(x));
      rgb.push_back(static_cast<uint8_t>(y));
      rgb.push_back(static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)));
    }
  }
  return rgb;
}

const uint8_t* pixelAt(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)) *
                          3;
}

struct SizeCase {
  ViewSize native;
  ViewSize shown;
};

TEST(ScreenshotSize, ShowsEveryModeAtFourToThree) {
  const SizeCase cases[] = {
      {{320, 200}, {1600, 1200}},
      {{640, 480}, {640, 480}},
      {{640, 400}, {1280, 960}},
  };
  for (const SizeCase& c : cases) {
    const ViewSize shown = screenshotSize(c.native);
    EXPECT_EQ(shown, c.shown) << c.native.width << "x" << c.native.height;
    EXPECT_EQ(shown.width * 3, shown.height * 4);
  }
}

TEST(ScaleNearest, Mode13hPixelsBecomeWholeFiveBySixBlocks) {
  const ViewSize from{320, 200};
  const ViewSize to{1600, 1200};
  const std::vector<uint8_t> source = pattern(from);
  const std::vector<uint8_t> scaled = scaleNearest(source, from, to);
  ASSERT_EQ(scaled.size(), 1600u * 1200u * 3u);
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      const uint8_t* want = pixelAt(source, from.width, x / 5, y / 6);
      const uint8_t* got = pixelAt(scaled, to.width, x, y);
      ASSERT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
    }
  }
}

TEST(ScaleNearest, TextRowsAllAppearInOrderTwoOrThreeTimesEach) {
  const ViewSize from{640, 400};
  const ViewSize to{1280, 960};
  const std::vector<uint8_t> scaled = scaleNearest(pattern(from), from, to);
  ASSERT_EQ(scaled.size(), 1280u * 960u * 3u);
  std::vector<int> repeats(400, 0);
  int previous = 0;
  for (int y = 0; y < to.height; ++y) {
    const uint8_t* first = pixelAt(scaled, to.width, 0, y);
    const int row = first[1] | ((first[2] >> 4) << 8);
    ASSERT_GE(row, previous);
    ASSERT_LT(row, 400);
    previous = row;
    ++repeats[static_cast<std::size_t>(row)];
    // Columns double exactly.
    EXPECT_EQ(pixelAt(scaled, to.width, 1279, y)[0], 639 & 0xFF);
    EXPECT_EQ(pixelAt(scaled, to.width, 2, y)[0], 1);
  }
  for (std::size_t row = 0; row < 400; ++row) {
    EXPECT_TRUE(repeats[row] == 2 || repeats[row] == 3) << row;
  }
}

TEST(ScaleNearest, RefusesPixelsThatDoNotFitTheSize) {
  const std::vector<uint8_t> short_of_one(320 * 200 * 3 - 1);
  EXPECT_TRUE(scaleNearest(short_of_one, {320, 200}, {1600, 1200}).empty());
  EXPECT_TRUE(scaleNearest(pattern({4, 4}), {4, 4}, {0, 3}).empty());
  EXPECT_TRUE(scaleNearest({}, {0, 0}, {4, 3}).empty());
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 24 December 2026, 18:05:09 local time.
std::tm christmasEve() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 18;
  t.tm_min = 5;
  t.tm_sec = 9;
  return t;
}

TEST(ClaimScreenshotPath, NamesByTheTimeAndCreatesTheDirectory) {
  test::ScratchDirectory dir;
  const fs::path pictures = dir / "Pictures" / "morvo";
  EXPECT_EQ(claimScreenshotPath(pictures, christmasEve()), pictures / "morvo-20261224-180509.png");
  EXPECT_TRUE(fs::exists(pictures / "morvo-20261224-180509.png"));
  EXPECT_EQ(claimScreenshotPath(pictures, christmasEve()),
            pictures / "morvo-20261224-180509-2.png");
}

TEST(ClaimScreenshotPath, NeverOverwritesAnExistingFile) {
  test::ScratchDirectory dir;
  fs::create_directories(dir / "shots");
  dir.write("shots/morvo-20261224-180509.png", std::string("mine"));
  dir.write("shots/morvo-20261224-180509-2.png", std::string("also mine"));
  EXPECT_EQ(claimScreenshotPath(dir / "shots", christmasEve()),
            dir / "shots" / "morvo-20261224-180509-3.png");
  EXPECT_EQ(contentOf(dir / "shots" / "morvo-20261224-180509.png"), "mine");
  EXPECT_EQ(contentOf(dir / "shots" / "morvo-20261224-180509-2.png"), "also mine");
}

TEST(ClaimScreenshotPath, NothingWhenTheDirectoryCannotBeMade) {
  test::ScratchDirectory dir;
  dir.write("shots", std::string("a file"));
  EXPECT_EQ(claimScreenshotPath(dir / "shots", christmasEve()), std::nullopt);
  EXPECT_EQ(contentOf(dir / "shots"), "a file");
}

TEST(ClaimScreenshotPath, NothingWhenEveryNameOfTheSecondIsTaken) {
  test::ScratchDirectory dir;
  const fs::path shots = dir / "shots";
  fs::create_directories(shots);
  std::ofstream(shots / "morvo-20261224-180509.png").put('x');
  for (int i = 2; i <= 99; ++i) {
    std::ofstream(shots / ("morvo-20261224-180509-" + std::to_string(i) + ".png")).put('x');
  }
  EXPECT_EQ(claimScreenshotPath(shots, christmasEve()), std::nullopt);
  EXPECT_FALSE(fs::exists(shots / "morvo-20261224-180509-100.png"));
}

// libpng's own reader, independent of the writer.
std::vector<uint8_t> readPng(const fs::path& path, ViewSize& size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  size = {static_cast<int>(image.width), static_cast<int>(image.height)};
  return rgb;
}

TEST(SaveScreenshot, WritesThePictureAtFourToThree) {
  test::ScratchDirectory dir;
  const std::vector<uint8_t> source = pattern({320, 200});
  std::string error;
  const auto path = saveScreenshot(dir / "shots", source, {320, 200}, error);
  ASSERT_TRUE(path) << error;
  EXPECT_EQ(path->parent_path(), dir / "shots");
  EXPECT_TRUE(
      std::regex_match(path->filename().string(), std::regex(R"(morvo-20[0-9]{6}-[0-9]{6}\.png)")))
      << *path;
  ViewSize size;
  const std::vector<uint8_t> written = readPng(*path, size);
  ASSERT_EQ(size, (ViewSize{1600, 1200}));
  EXPECT_EQ(written, scaleNearest(source, {320, 200}, {1600, 1200}));
}

TEST(SaveScreenshot, AFailedWriteLeavesNoFileBehind) {
  test::ScratchDirectory dir;
  std::string error;
  const std::vector<uint8_t> too_short(10);
  EXPECT_EQ(saveScreenshot(dir / "shots", too_short, {320, 200}, error), std::nullopt);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_empty(dir / "shots"));
}

TEST(SaveScreenshot, SaysWhyWhenNoFileCanBeMade) {
  test::ScratchDirectory dir;
  dir.write("shots", std::string("a file"));
  std::string error;
  EXPECT_EQ(saveScreenshot(dir / "shots", pattern({640, 480}), {640, 480}, error), std::nullopt);
  EXPECT_EQ(error, "cannot make a new file in " + (dir / "shots").string());
}

}  // namespace
}  // namespace morvo::host
