// The picture step decoding into the emulated frame buffer, side by side
// with giflib decoding the same files in memory.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif/gif_picture.hpp"
#include "gif/gif_state.hpp"
#include "machine/machine.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/unit/gif/gif_files.hpp"

namespace {

using morvo::test::GifPicture;

struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

GifPicture pictureOf(int colour_bits, int width, int height, bool interlaced) {
  return morvo::test::patternPicture(colour_bits, 0, 0, width, height, interlaced, 0, 1);
}

std::vector<NamedFile> benchmarkFiles() {
  GifPicture noise = pictureOf(8, 320, 200, false);
  noise.pixels = morvo::test::noisePixels(noise.pixels.size(), 5);
  return {
      {"shipped", readFile(std::filesystem::path(MORVO_SOURCE_DIR) / "assets" / "vok^49.gif")},
      {"320x200_2colours", morvo::test::encodeWithGiflib(pictureOf(1, 320, 200, false))},
      {"160x100_16colours_interlaced", morvo::test::encodeWithGiflib(pictureOf(4, 160, 100, true))},
      {"320x200_256colours_noise", morvo::test::encodeWithGiflib(noise)},
  };
}

void decodeWithMorvo(benchmark::State& state, const std::vector<uint8_t>& file) {
  // Where the emulated PC finds its picture during the benchmark.
  const morvo::test::ScratchDirectory directory("bench-gif");
  {
    std::ofstream out(directory.path / morvo::gif::kPictureFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  morvo::platform::setMessageSink([](const std::string&) {});
  morvo::machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = directory.path;
  morvo::machine::Machine machine(config);
  for (auto _ : state) {
    const morvo::platform::EndReason reason = morvo::platform::runProgram(machine, [] {
      morvo::gif::resetGifState();
      morvo::platform::setMode(morvo::platform::kMode13h);
      morvo::gif::showGifPicture();
    });
    if (reason != morvo::platform::EndReason::normal) {
      state.SkipWithError("the picture step did not end normally");
      break;
    }
    benchmark::DoNotOptimize(machine.vga().windowByte(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void decodeWithGiflib(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    const morvo::test::GiflibPicture picture = morvo::test::decodeWithGiflib(file);
    if (!picture.ok) {
      state.SkipWithError("giflib could not decode the file");
      break;
    }
    benchmark::DoNotOptimize(picture.raster.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<NamedFile> files = benchmarkFiles();
  for (const NamedFile& file : files) {
    benchmark::RegisterBenchmark(("morvo/" + file.name).c_str(), decodeWithMorvo, file.bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("giflib/" + file.name).c_str(), decodeWithGiflib, file.bytes)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
