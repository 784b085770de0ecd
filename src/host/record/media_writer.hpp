#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/record/record_format.hpp"

namespace morvo::host::record {

struct VideoShape {
  int width = 0;
  int height = 0;
  int fps = 0;
};

// A video file being written through FFmpeg's libraries: RGB frames at a
// constant rate and 8-bit unsigned PCM from the card. The file's header
// names the sound's format, so what the picture gives before the sound's
// format is known waits, encoded, until it is.
class MediaWriter {
 public:
  // Opens `file` and the video encoder; nothing, with the reason in
  // `error`, when either fails.
  static std::unique_ptr<MediaWriter> open(const std::filesystem::path& file,
                                           const RecordFormat& format, VideoShape shape,
                                           std::string& error);
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // The sound's format: opens the audio encoder and writes the header and
  // the frames that waited for it.
  bool startAudio(uint32_t rate_hz, int channels);
  // The next frame: width x height RGB bytes; `same` when it is the
  // picture of the frame before.
  bool addVideoFrame(const uint8_t* rgb, bool same);
  // PCM in the format given to startAudio, following what came before.
  bool addAudio(const uint8_t* bytes, std::size_t count);
  // Drains the encoders and completes the file.
  bool finish();
  // What went wrong, after a call returned false.
  const std::string& error() const;
  // Stops the writer, as a call that fails for `reason` would.
  void failWith(const std::string& reason);

 private:
  struct Impl;
  explicit MediaWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvo::host::record
