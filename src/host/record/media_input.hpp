#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <memory>
#include <string>

namespace morvo::host::record {

// FFmpeg's words for an error code.
std::string libraryError(int code);

// The best stream of one kind in a media file, opened for decoding.
class MediaInput {
 public:
  // Nothing, with a one-line reason in `error`, when the file cannot be
  // opened, read or decoded, or has no stream of `kind`; `what` names the
  // stream in the reason ("picture", "sound").
  static std::unique_ptr<MediaInput> open(const std::filesystem::path& path, AVMediaType kind,
                                          const std::string& what, std::string& error);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  // The next decoded frame into `frame`; false at the end of the stream, or
  // with the reason in `error` when decoding failed.
  bool nextFrame(AVFrame* frame, std::string& error);

 private:
  MediaInput() = default;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  bool draining_ = false;
};

}  // namespace morvo::host::record
