#include "host/record/record_format.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "host/cli/path_checks.hpp"
#include "host/outputs/recording.hpp"

namespace morvo::host::record {

namespace {

constexpr std::array<RecordFormat, 3> kFormats = {{
    // For sharing: what every player and video site takes.
    {".mp4", "mp4", "libx264", "yuv420p", "aac", false, false, true},
    // For archiving and exact checks: the DAC's colours and the card's bytes
    // as they were.
    {".mkv", "matroska", "ffv1", "bgr0", "pcm_u8", true, true, false},
    {".webm", "webm", "libvpx-vp9", "yuv420p", "libopus", false, false, false},
}};

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<RecordFormat> recordFormatFor(const std::filesystem::path& file, std::string& error) {
  const std::string extension = lowered(file.extension().string());
  const auto format = std::find_if(kFormats.begin(), kFormats.end(),
                                   [&](const RecordFormat& f) { return extension == f.extension; });
  if (format == kFormats.end()) {
    const std::string what =
        extension.empty() ? "files without an extension" : "\"" + extension + "\" files";
    error = "cannot write " + what + " (" + file.string() + "); use .mp4, .mkv or .webm";
    return std::nullopt;
  }
  std::string missing;
  auto need = [&](bool present, const std::string& what) {
    if (!present) missing += (missing.empty() ? "" : ", ") + what;
  };
  need(av_guess_format(format->muxer, nullptr, nullptr) != nullptr,
       std::string("the ") + format->muxer + " muxer");
  const AVCodec* video = avcodec_find_encoder_by_name(format->video_encoder);
  need(video != nullptr, std::string("the ") + format->video_encoder + " encoder");
  need(avcodec_find_encoder_by_name(format->audio_encoder) != nullptr,
       std::string("the ") + format->audio_encoder + " encoder");
  need(av_get_pix_fmt(format->pixel_format) != AV_PIX_FMT_NONE,
       std::string("the ") + format->pixel_format + " pixel format");
  if (!missing.empty()) {
    error = std::string("cannot write ") + format->extension + " files: FFmpeg's libraries lack " +
            missing;
    return std::nullopt;
  }
  return *format;
}

std::string unwritablePathReason(const std::filesystem::path& file, const RecordFormat& format) {
  const std::filesystem::path target = recordingTarget(file);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    if (format.needs_seeking && S_ISFIFO(info.st_mode)) {
      return std::string("cannot write ") + format.extension + " files into the FIFO " +
             file.string() + ", as they seek; use .mkv or .webm";
    }
    const std::string reason = whyUnwritable(target);
    return reason.empty() ? "" : "cannot write " + file.string() + ": " + reason;
  }
  // A file is written beside its name and renamed to it when whole.
  for (const std::filesystem::path& path : {file, partialRecordingPath(file)}) {
    const std::string reason = whyUnwritable(path);
    if (!reason.empty()) return "cannot write " + path.string() + ": " + reason;
  }
  return "";
}

}  // namespace morvo::host::record
