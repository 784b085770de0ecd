#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace morvo::host::record {

// The file a recording is written into. A FIFO or a device is written as
// it is. Any other file is written as FILE.part beside it, locked for as
// long as the run writes it, so that a second running morvo cannot write
// it too, and renamed to FILE only when the video is whole: FILE is never a
// broken video, and a run killed outright leaves only FILE.part.
class RecordingTarget {
 public:
  // Nothing, with the reason in `error`, when the file cannot be made or
  // another running morvo writes it.
  static std::unique_ptr<RecordingTarget> claim(const std::filesystem::path& file,
                                                std::string& error);
  // The path a recording into `file` is written to.
  static std::filesystem::path writingPathFor(const std::filesystem::path& file);
  // Removes what was written unless it was completed.
  ~RecordingTarget();
  RecordingTarget(const RecordingTarget&) = delete;
  RecordingTarget& operator=(const RecordingTarget&) = delete;

  // The path the video is written to.
  const std::filesystem::path& writingPath() const { return writing_; }
  // Whether the file is written under a name of its own.
  bool partial() const { return lock_ >= 0; }
  // The whole video takes its name; false, with the reason, when it
  // cannot (it is removed with the object, or by discard()).
  bool complete(std::string& error);
  // Removes what was written.
  void discard();

 private:
  RecordingTarget(std::filesystem::path target, std::filesystem::path writing, int lock)
      : target_(std::move(target)), writing_(std::move(writing)), lock_(lock) {}
  void release();

  std::filesystem::path target_;
  std::filesystem::path writing_;
  int lock_ = -1;
};

}  // namespace morvo::host::record
