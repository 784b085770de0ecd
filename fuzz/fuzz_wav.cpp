// Any bytes as the sound file: the header reader, then the whole sound step,
// reach a defined end (a played sound, a failure message or the run-time
// error report) on a fresh headless PC with the default card, without a
// sanitizer report, and leave the file as it was.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "sound/sound_state.hpp"
#include "sound/wav_header.hpp"
#include "sound/wav_player.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

constexpr const char* kSoundFile = "brox.wav";

// The sound plays in emulated time, one sample at a time, as long as its
// header says: an input is played only when that stays short.
constexpr int32_t kMaxPlayedBytes = 65536;

const std::filesystem::path& scratchDirectory() {
  static const morvo::test::ScratchDirectory directory("fuzz-wav");
  return directory.path();
}

morvo::machine::MachineConfig fuzzMachine() {
  morvo::machine::MachineConfig config;
  config.start_seconds = 12 * 3600;
  config.current_directory = scratchDirectory();
  config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
  // A slow processor polls the card less often for the same emulated time;
  // the slowest the host allows.
  config.speed = 0.1;
  return config;
}

std::vector<uint8_t> contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = scratchDirectory() / kSoundFile;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  morvo::platform::setMessageSink([](const std::string&) {});

  int32_t dataLength = 0;
  {
    morvo::machine::Machine machine(fuzzMachine());
    morvo::platform::runProgram(machine, [] {
      morvo::sound::resetSoundState();
      morvo::sound::readWavHeader(kSoundFile);
    });
    dataLength = morvo::sound::soundState.header.dataLength;
  }
  if (dataLength <= kMaxPlayedBytes) {
    morvo::machine::Machine machine(fuzzMachine());
    morvo::platform::runProgram(machine, [] {
      morvo::sound::resetSoundState();
      morvo::sound::playWav(kSoundFile);
    });
  }
  if (contentsOf(file) != std::vector<uint8_t>(data, data + size)) abort();
  return 0;
}
