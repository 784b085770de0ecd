#include "host/cli/convert_command.hpp"

#include <cstdio>
#include <system_error>

#include "host/cli/exit_status.hpp"
#include "host/cli/whole_file.hpp"
#include "host/convert/acceptance.hpp"
#include "host/convert/gif87_writer.hpp"
#include "host/convert/picture_conversion.hpp"
#include "host/convert/screen_fit.hpp"
#include "host/convert/sound_conversion.hpp"
#include "host/convert/sound_mixdown.hpp"

namespace morvo::host {

namespace {

constexpr const char* kPictureCommand = "convert-picture";
constexpr const char* kSoundCommand = "convert-sound";

const std::string kExitStatus =
    "Exit status:\n"
    "  0   OUT was written\n"
    "  64  the command line cannot be used, or OUT is the same file as IN\n"
    "  65  IN holds nothing that can be decoded\n"
    "  66  IN does not exist\n"
    "  74  OUT could not be written; it is left as it was\n";

std::string pictureHelp() {
  return std::string(
             "Usage: morvo convert-picture [--dither] IN OUT.gif\n"
             "\n"
             "Makes OUT a picture the presentation shows (") +
         convert::kAcceptedPictures +
         ")\n"
         "from IN, any picture FFmpeg's libraries decode (PNG, JPEG, GIF89a, BMP,\n"
         "WebP, ...; of an animation its first frame). The picture is fitted into\n"
         "320x200 in its own shape as the 4:3 screen shows it, black bars where the\n"
         "shapes differ; a picture of 320x200 is taken as a screen picture already\n"
         "(pixels 5:6) and fills the screen. Its colours become at most 256, chosen\n"
         "for the screen's 6 bits of each primary; a picture of 256 colours or fewer\n"
         "keeps its own. Name OUT vok^49.gif for the presentation to show it. OUT is\n"
         "replaced whole, and never when it is IN.\n"
         "\n"
         "Options:\n"
         "  --dither    spread each pixel's colour error to its neighbours\n"
         "              (Floyd-Steinberg): smoother shading, grainier flat areas\n"
         "  -h,--help   show this help and exit\n"
         "\n" +
         kExitStatus;
}

std::string soundHelp() {
  return std::string(
             "Usage: morvo convert-sound IN OUT.wav\n"
             "\n"
             "Makes OUT a sound the presentation plays (") +
         convert::kAcceptedSounds +
         ";\n"
         "here unsigned, mono, 11025 samples a second) from IN, any sound FFmpeg's\n"
         "libraries decode (WAV of any kind, MP3, Ogg, FLAC, ...; of a video its\n"
         "sound): its channels mixed into one (their mean) and resampled to 11025 Hz\n"
         "by a windowed sinc. Name OUT brox.wav for the presentation to play it. OUT is\n"
         "replaced whole, and never when it is IN.\n"
         "\n"
         "Options:\n"
         "  -h,--help   show this help and exit\n"
         "\n" +
         kExitStatus;
}

int usageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "morvo %s: %s (see morvo %s --help)\n", command.c_str(), message.c_str(),
               command.c_str());
  return kUsageExitCode;
}

int failure(const std::string& command, const std::string& message, int status) {
  std::fprintf(stderr, "morvo %s: %s\n", command.c_str(), message.c_str());
  return status;
}

struct Request {
  bool help = false;
  bool dither = false;
  std::filesystem::path in;
  std::filesystem::path out;
};

// The command's arguments; nothing, with the reason, when they cannot be
// used.
std::optional<Request> parseRequest(const std::string& command,
                                    const std::vector<std::string>& args, std::string& error) {
  Request request;
  std::vector<std::string> files;
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "-h" || arg == "--help") {
      request.help = true;
    } else if (arg == "--dither" && command == kPictureCommand) {
      request.dither = true;
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (request.help) return request;
  if (files.size() != 2) {
    error = std::string("expected IN and OUT") + (command == kPictureCommand ? ".gif" : ".wav") +
            ", got " + std::to_string(files.size()) + " file" + (files.size() == 1 ? "" : "s");
    return std::nullopt;
  }
  for (const std::string& file : files) {
    if (file.empty() || file == "-") {
      error = "a file name is needed, not \"" + file + "\"";
      return std::nullopt;
    }
  }
  request.in = files[0];
  request.out = files[1];
  return request;
}

// The exit status when the files cannot be used; 0 when they can.
int checkFiles(const std::string& command, const Request& request) {
  std::error_code ec;
  if (!std::filesystem::exists(request.in, ec)) {
    return failure(command, "cannot read " + request.in.string() + ": no such file",
                   kNoInputExitCode);
  }
  if (std::filesystem::equivalent(request.in, request.out, ec)) {
    return usageError(command, request.out.string() + " is the input file; write to another");
  }
  return 0;
}

int write(const std::string& command, const Request& request, const std::vector<uint8_t>& bytes,
          const std::string& summary) {
  std::string error;
  if (!replaceFile(request.out, bytes, error)) {
    return failure(command, "cannot write " + request.out.string() + ": " + error,
                   kOutputFailedExitCode);
  }
  std::fprintf(stderr, "morvo %s: wrote %s: %s\n", command.c_str(), request.out.c_str(),
               summary.c_str());
  return 0;
}

int convertPicture(const Request& request, const MediaDecoders& decoders) {
  std::string error;
  const auto image = decoders.picture(request.in, error);
  if (!image) {
    return failure(kPictureCommand, request.in.string() + ": " + error, kUndecodableExitCode);
  }
  const auto picture = convert::screenPicture(*image, {.dither = request.dither}, error);
  if (!picture) {
    return failure(kPictureCommand, request.in.string() + ": " + error, kUndecodableExitCode);
  }
  const convert::ScreenArea area = convert::fittedArea(image->width, image->height);
  std::string summary = "320x200 in " + std::to_string(picture->palette.size()) + " colours";
  if (area.width != convert::kScreenWidth || area.height != convert::kScreenHeight) {
    summary += ", the " + std::to_string(image->width) + "x" + std::to_string(image->height) +
               " picture at " + std::to_string(area.width) + "x" + std::to_string(area.height) +
               " between black bars";
  } else if (image->width != convert::kScreenWidth || image->height != convert::kScreenHeight) {
    summary += ", the " + std::to_string(image->width) + "x" + std::to_string(image->height) +
               " picture filling the screen";
  }
  return write(kPictureCommand, request, convert::gif87File(*picture), summary);
}

int convertSound(const Request& request, const MediaDecoders& decoders) {
  std::string error;
  // The decoder gives the sound's own samples; the mix and the rate are
  // morvo's own, the same as the page's.
  const auto sound = decoders.sound(request.in, 0, 0, error);
  if (!sound) {
    return failure(kSoundCommand, request.in.string() + ": " + error, kUndecodableExitCode);
  }
  const auto samples =
      convert::monoAt(*sound, convert::kSoundRate_hz, convert::kMostWavSamples, error);
  const auto bytes =
      samples ? convert::convertSound(*samples, error) : std::optional<std::vector<uint8_t>>{};
  if (!bytes) {
    return failure(kSoundCommand, request.in.string() + ": " + error, kUndecodableExitCode);
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s",
                static_cast<double>(samples->size()) / convert::kSoundRate_hz);
  return write(kSoundCommand, request, *bytes,
               std::string("8-bit unsigned mono at 11025 Hz, ") + seconds);
}

}  // namespace

std::string convertCommandsHelp() {
  return std::string(
             "\nWhat the presentation takes, refusing other files only when it comes to them:\n"
             "a picture: ") +
         convert::kAcceptedPictures + ";\na sound: " + convert::kAcceptedSounds +
         ".\nmorvo convert-picture [--dither] IN OUT.gif and morvo convert-sound IN OUT.wav\n"
         "make such files from any picture or sound that FFmpeg's libraries decode (see\n"
         "their --help).\n";
}

std::optional<int> runConvertCommand(const std::vector<std::string>& args,
                                     const MediaDecoders& decoders) {
  if (args.empty() || (args[0] != kPictureCommand && args[0] != kSoundCommand)) {
    return std::nullopt;
  }
  const std::string& command = args[0];
  const bool picture = command == kPictureCommand;
  std::string error;
  const auto request = parseRequest(command, args, error);
  if (!request) return usageError(command, error);
  if (request->help) {
    std::fputs((picture ? pictureHelp() : soundHelp()).c_str(), stdout);
    return 0;
  }
  if (picture ? !decoders.picture : !decoders.sound) {
    return usageError(command, "this build cannot decode media files");
  }
  if (const int status = checkFiles(command, *request); status != 0) return status;
  return picture ? convertPicture(*request, decoders) : convertSound(*request, decoders);
}

}  // namespace morvo::host
