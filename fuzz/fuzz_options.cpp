// Any command line, its arguments split at NUL bytes: the option parser
// gives either options within the ranges its help names or a message of
// one line (an argument's control characters escaped), without a sanitizer
// report.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/one_line.hpp"
#include "host/cli/options.hpp"
#include "host/live/window_fit.hpp"
#include "machine/board_ports.hpp"
#include "machine/emulated_time.hpp"
#include "machine/sound_blaster.hpp"

namespace {

// More arguments take the same paths, only slower.
constexpr std::size_t kMostArguments = 32;
constexpr double kSecondsADay = 24 * 3600;
// A script names times up to 10 million seconds.
constexpr morvo::machine::Nanoseconds kLatestKey_ns = 10'000'000'000'000'000;

std::vector<std::string> argumentsIn(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  if (size == 0) return arguments;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (arguments.size() < kMostArguments) {
    const std::size_t end = text.find('\0', begin);
    arguments.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return arguments;
}

bool withinRanges(const morvo::host::HostOptions& o) {
  using morvo::machine::SoundBlaster;
  const auto port = static_cast<unsigned>(o.sb_port);
  const bool card = o.sb_port >= 0 && o.sb_port <= 0x1000 - SoundBlaster::kPortSpan &&
                    !morvo::machine::boardPortsMeeting(port, port + SoundBlaster::kPortSpan - 1);
  const auto& r = o.record;
  const bool video = r.fps >= 1 && r.fps <= 240 && r.width * 3 == r.height * 4 &&
                     r.width % 2 == 0 && r.height % 2 == 0 && r.width >= 320 && r.width <= 7680;
  const bool clock = !o.start_seconds || (*o.start_seconds >= 0 && *o.start_seconds < kSecondsADay);
  bool keys = true;
  for (const auto& key : o.keys) keys = keys && key.at >= 0 && key.at <= kLatestKey_ns;
  return card && video && clock && keys && o.speed >= 0.1 && o.speed <= 1000 && o.sb_dma >= 0 &&
         o.sb_dma <= 3 && o.scale >= 0 && o.scale <= morvo::host::kLargestScale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> arguments = argumentsIn(data, size);
  std::string error;
  const auto options = morvo::host::parseOptions(arguments, error);
  if (options ? !withinRanges(*options) : !morvo::fuzz::oneLine(error)) {
    abort();
  }
  return 0;
}
