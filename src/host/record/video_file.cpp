#include "host/record/video_file.hpp"

namespace morvo::host::record {

std::unique_ptr<VideoFile> VideoFile::open(const MorvoRecordModule& module, const std::string& file,
                                           const std::string& path, int width, int height, int fps,
                                           std::string& error) {
  char reason[512] = {};
  MorvoVideoFile* video =
      module.video_open(file.c_str(), path.c_str(), width, height, fps, reason, sizeof reason);
  if (!video) {
    error = reason;
    return nullptr;
  }
  return std::unique_ptr<VideoFile>(new VideoFile(module, video));
}

VideoFile::~VideoFile() {
  module_.video_close(video_);
}

bool VideoFile::openFile() {
  return module_.video_open_file(video_) != 0;
}

bool VideoFile::startAudio(uint32_t rate_hz, int channels) {
  return module_.video_start_audio(video_, rate_hz, channels) != 0;
}

bool VideoFile::addVideoFrame(const uint8_t* rgb, int width, int height, bool same) {
  return module_.video_add_frame(video_, rgb, width, height, same ? 1 : 0) != 0;
}

bool VideoFile::addAudio(const uint8_t* bytes, std::size_t count) {
  return module_.video_add_audio(video_, bytes, count) != 0;
}

bool VideoFile::finish() {
  return module_.video_finish(video_) != 0;
}

std::string VideoFile::error() const {
  return module_.video_error(video_);
}

}  // namespace morvo::host::record
