#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/convert/picture.hpp"
#include "host/convert/sound.hpp"

namespace morvo::host {

// The input of a conversion could not be found.
inline constexpr int kNoInputExitCode = 66;
// The input of a conversion holds no picture or sound that can be decoded.
inline constexpr int kUndecodableExitCode = 65;

// The decoders a host links in for the conversions; the launcher itself
// never sees the media libraries. Each gives nothing, with a one-line
// reason, when the file cannot be decoded.
struct MediaDecoders {
  std::function<std::optional<convert::RgbaImage>(const std::filesystem::path& path,
                                                  std::string& error)>
      picture;
  std::function<std::optional<convert::PcmSound>(const std::filesystem::path& path, int rate_hz,
                                                 int channels, std::string& error)>
      sound;
};

// What the presentation accepts and the commands that make such files, for
// morvo --help.
std::string convertCommandsHelp();

// Runs `morvo convert-picture ...` or `morvo convert-sound ...` when `args`
// (without the program name) start with one of them: the exit status. Nothing
// when they do not.
std::optional<int> runConvertCommand(const std::vector<std::string>& args,
                                     const MediaDecoders& decoders);

}  // namespace morvo::host
