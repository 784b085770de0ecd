#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/record/record_format.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace morvo::host::record {

struct VideoShape {
  int width = 0;
  int height = 0;
  int fps = 0;
};

// A video file being written through FFmpeg's libraries: frames in the
// encoder's pixel format at a constant rate and 8-bit unsigned PCM from the
// card. The file's header names the sound's format, so what the picture
// gives before the sound's format is known waits, encoded, until it is.
// Its calls come from one thread at a time.
class MediaWriter {
 public:
  // Sets up a video for `file` and opens its video encoder, before the
  // file is made; nothing, with the reason in `error`, when that fails.
  static std::unique_ptr<MediaWriter> create(const std::filesystem::path& file,
                                             const RecordFormat& format, VideoShape shape,
                                             std::string& error);
  // Opens the file (a FIFO waits here for its reader); false, with the
  // reason in error(), when it cannot be opened, or cannot seek where the
  // format needs it.
  bool openFile();
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // The pixel format of the frames it takes.
  AVPixelFormat pixelFormat() const;
  // The sound's format: opens the audio encoder and writes the header and
  // the frames that waited for it.
  bool startAudio(uint32_t rate_hz, int channels);
  // The next frame, of the shape's size and the pixel format; null when it
  // is the picture of the frame before. The writer keeps a reference to
  // the frame's buffers as long as it may need them.
  bool addVideoFrame(const AVFrame* picture);
  // PCM in the format given to startAudio, following what came before.
  bool addAudio(const uint8_t* bytes, std::size_t count);
  // Drains the encoders and completes the file.
  bool finish();
  // What went wrong, after a call returned false.
  const std::string& error() const;

 private:
  struct Impl;
  explicit MediaWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvo::host::record
