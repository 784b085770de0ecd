#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/record/record_module.hpp"

namespace morvo::host::record {

// A video file the recording module writes: the screen's pictures at a
// constant rate and the card's 8-bit unsigned PCM.
class VideoFile {
 public:
  // Sets up through `module` a video in the format `file` names, to be
  // written at `path`, and opens its encoder; nothing, with the reason in
  // `error`, when it cannot. The file is made by openFile.
  static std::unique_ptr<VideoFile> open(const MorvoRecordModule& module, const std::string& file,
                                         const std::string& path, int width, int height, int fps,
                                         std::string& error);
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Opens the file, before any other call.
  bool openFile();
  bool startAudio(uint32_t rate_hz, int channels);
  // The next frame: the screen's width x height RGB picture, or the frame
  // before once more when `same` (see MorvoRecordModule::video_add_frame).
  bool addVideoFrame(const uint8_t* rgb, int width, int height, bool same);
  bool addAudio(const uint8_t* bytes, std::size_t count);
  bool finish();
  // What went wrong, after a call returned false.
  std::string error() const;

 private:
  VideoFile(const MorvoRecordModule& module, MorvoVideoFile* video)
      : module_(module), video_(video) {}

  const MorvoRecordModule& module_;
  MorvoVideoFile* video_;
};

}  // namespace morvo::host::record
