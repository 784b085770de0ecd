#include "host/record/record_format.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace morvo::host::record {

namespace {

constexpr std::array<RecordFormat, 3> kFormats = {{
    // For sharing: what every player and video site takes.
    {".mp4", "mp4", "libx264", "yuv420p", "aac", false, false},
    // For archiving and exact checks: the DAC's colours and the card's bytes
    // as they were.
    {".mkv", "matroska", "ffv1", "bgr0", "pcm_u8", true, true},
    {".webm", "webm", "libvpx-vp9", "yuv420p", "libopus", false, false},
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

std::string unwritablePathReason(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return file.string() + " is a directory";
  const std::filesystem::path parent =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(parent, ec)) {
    return "cannot write " + file.string() + ": no directory " + parent.string();
  }
  const bool exists = std::filesystem::exists(file, ec);
  if (access(exists ? file.c_str() : parent.c_str(), W_OK) != 0) {
    return "cannot write " + file.string() + ": permission denied";
  }
  return "";
}

}  // namespace morvo::host::record
