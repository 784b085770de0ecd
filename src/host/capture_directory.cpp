#include "host/capture_directory.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace morvo::host {

namespace {

constexpr const char* kLockFileName = "morvo.lock";

}  // namespace

std::filesystem::path CaptureDirectory::audioIn(const std::filesystem::path& directory,
                                                int number) {
  return directory / (number <= 1 ? "audio.wav" : "audio-" + std::to_string(number) + ".wav");
}

std::vector<std::filesystem::path> CaptureDirectory::filesIn(
    const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files = {audioIn(directory, 1), directory / kLockFileName};
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(directory, ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const std::string name = entry->path().filename().string();
    const std::string number = name.size() > 10 ? name.substr(6, name.size() - 10) : "";
    if (name.starts_with("audio-") && name.ends_with(".wav") && !number.empty() &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      files.push_back(entry->path());
    }
  }
  return files;
}

std::optional<CaptureDirectory> CaptureDirectory::claim(const std::filesystem::path& directory,
                                                        std::string& error) {
  const std::filesystem::path frames = directory / "frames";
  std::error_code ec;
  std::filesystem::create_directories(frames, ec);
  if (ec || !std::filesystem::is_directory(frames, ec)) {
    error = "cannot write to " + directory.string();
    return std::nullopt;
  }
  const std::filesystem::path lock_path = directory / kLockFileName;
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (lock < 0) {
    error = "cannot write " + lock_path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  CaptureDirectory claimed(directory, lock);
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    error = directory.string() +
            " is being written by another running morvo; wait for it to end or capture "
            "into another directory";
    return std::nullopt;
  }
  const bool empty = std::filesystem::is_empty(frames, ec);
  if (ec) {
    error = "cannot read " + frames.string();
    return std::nullopt;
  }
  if (!empty) {
    error = frames.string() +
            " already holds frames; move or remove them, or capture into another directory";
    return std::nullopt;
  }
  return claimed;
}

CaptureDirectory::CaptureDirectory(CaptureDirectory&& other) noexcept
    : path_(std::move(other.path_)), lock_(other.lock_) {
  other.lock_ = -1;
}

CaptureDirectory& CaptureDirectory::operator=(CaptureDirectory&& other) noexcept {
  if (this != &other) {
    if (lock_ >= 0) ::close(lock_);
    path_ = std::move(other.path_);
    lock_ = other.lock_;
    other.lock_ = -1;
  }
  return *this;
}

CaptureDirectory::~CaptureDirectory() {
  if (lock_ >= 0) ::close(lock_);
}

}  // namespace morvo::host
