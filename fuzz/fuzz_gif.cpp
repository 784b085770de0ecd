// Any bytes as the picture file: the picture step reaches a defined end (a
// decoded picture, a failure message or the run-time error report) on a
// fresh headless PC, without a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "machine/machine.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

const std::filesystem::path& scratchDirectory() {
  static const morvo::test::ScratchDirectory directory("fuzz-gif");
  return directory.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& directory = scratchDirectory();
  {
    std::ofstream file(directory / morvo::gif::kPictureFileName,
                       std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  morvo::machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = directory;
  morvo::machine::Machine machine(config);
  morvo::platform::setMessageSink([](const std::string&) {});
  morvo::platform::runProgram(machine, [] {
    morvo::gif::resetGifState();
    morvo::platform::setMode(morvo::platform::kMode13h);
    morvo::gif::showGifPicture();
  });
  return 0;
}
