// The picture step decoding into the emulated frame buffer, against giflib's
// DGifSlurp decoding the same file from memory in the same iterations.
// `x_giflib` is giflib's time over ours: above 1, ours is faster.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "machine/machine.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/unit/gif/gif_files.hpp"

namespace {

using morvo::test::GifPicture;
using Clock = std::chrono::steady_clock;

struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

GifPicture fullScreen(bool interlaced) {
  return morvo::test::patternPicture(8, 0, 0, 320, 200, interlaced, 0, 1);
}

std::vector<NamedFile> benchmarkFiles() {
  // Smooth: diagonal colour bands, long strings from a table that seldom
  // fills. Full table: noise over 256 colours, so the table reaches its
  // 4096 entries again and again. Interlaced: the four passes.
  GifPicture smooth = fullScreen(false);
  for (std::size_t y = 0; y < 200; ++y) {
    for (std::size_t x = 0; x < 320; ++x)
      smooth.pixels[y * 320 + x] = static_cast<uint8_t>((x + y) / 8);
  }
  GifPicture full_table = fullScreen(false);
  full_table.pixels = morvo::test::noisePixels(full_table.pixels.size(), 5);
  return {
      {"shipped", readFile(std::filesystem::path(MORVO_SOURCE_DIR) / "assets" / "vok^49.gif")},
      {"smooth", morvo::test::encodeWithGiflib(smooth)},
      {"full_table", morvo::test::encodeWithGiflib(full_table)},
      {"interlaced", morvo::test::encodeWithGiflib(fullScreen(true))},
  };
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void decodePicture(benchmark::State& state, const std::vector<uint8_t>& file) {
  // Where the emulated PC finds its picture during the benchmark.
  const morvo::test::ScratchDirectory directory("bench-gif");
  {
    std::ofstream out(directory.path() / morvo::gif::kPictureFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  morvo::platform::setMessageSink([](const std::string&) {});
  morvo::machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = directory.path();
  morvo::machine::Machine machine(config);
  double ours_s = 0;
  double giflib_s = 0;
  for (auto _ : state) {
    const Clock::time_point ours = Clock::now();
    const morvo::platform::EndReason reason = morvo::platform::runProgram(machine, [] {
      morvo::gif::resetGifState();
      morvo::platform::setMode(morvo::platform::kMode13h);
      morvo::gif::showGifPicture();
    });
    benchmark::DoNotOptimize(machine.vga().windowByte(0));
    const double ours_iteration_s = secondsSince(ours);
    const Clock::time_point theirs = Clock::now();
    const morvo::test::GiflibPicture picture = morvo::test::decodeWithGiflib(file);
    benchmark::DoNotOptimize(picture.raster.data());
    giflib_s += secondsSince(theirs);
    if (reason != morvo::platform::EndReason::normal || !picture.ok) {
      state.SkipWithError("a decoder did not take the picture");
      break;
    }
    state.SetIterationTime(ours_iteration_s);
    ours_s += ours_iteration_s;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
  state.counters["x_giflib"] = giflib_s / ours_s;
  // The decoder keeps the program's own steps; the row is kept so that it
  // does not fall below where it stands.
  state.SetLabel("goal: x_giflib stays 0.55-0.75");
}

// Registered before the run starts: the files are made once.
const bool registered = [] {
  static const std::vector<NamedFile> files = benchmarkFiles();
  for (const NamedFile& file : files) {
    benchmark::RegisterBenchmark(("decodePicture/" + file.name).c_str(), decodePicture, file.bytes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
