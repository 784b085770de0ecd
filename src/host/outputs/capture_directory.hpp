#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvo::host {

// A capture directory held for one run: DIR/frames made and empty, and
// DIR/morvo.lock locked for as long as the run lasts, so that two runs
// never mix their frames and a run never leaves its frames among another
// run's.
class CaptureDirectory {
 public:
  // Nothing, with a message that says what to do in `error`, when the
  // directory cannot be made, its frames/ already holds files, or another
  // running morvo holds it.
  static std::optional<CaptureDirectory> claim(const std::filesystem::path& directory,
                                               std::string& error);
  ~CaptureDirectory();
  CaptureDirectory(CaptureDirectory&& other) noexcept;
  CaptureDirectory& operator=(CaptureDirectory&& other) noexcept;
  CaptureDirectory(const CaptureDirectory&) = delete;
  CaptureDirectory& operator=(const CaptureDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path frames() const { return path_ / "frames"; }
  // The card's bytes in their first format are audio.wav; each later format
  // starts the next file, audio-2.wav, audio-3.wav...
  std::filesystem::path audio(int number = 1) const { return audioIn(path_, number); }

  // The files a capture into `directory` may write besides its new frames:
  // audio.wav, the lock, and every audio-N.wav there already, which a later
  // format would write over.
  static std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory);

 private:
  CaptureDirectory(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
  static std::filesystem::path audioIn(const std::filesystem::path& directory, int number);

  std::filesystem::path path_;
  int lock_ = -1;
};

}  // namespace morvo::host
