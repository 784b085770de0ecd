#include "host/outputs/capture_directory.hpp"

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

std::string busy(const std::filesystem::path& directory) {
  return directory.string() +
         " is being written by another running morvo; wait for it to end or capture into "
         "another directory";
}

// Empty when `frames` is missing or empty, else why it cannot be used.
std::string whyNotEmpty(const std::filesystem::path& frames) {
  std::error_code ec;
  if (!std::filesystem::exists(frames, ec)) return "";
  const bool empty = std::filesystem::is_empty(frames, ec);
  if (ec) return "cannot read " + frames.string() + ": " + ec.message();
  return empty ? ""
               : frames.string() +
                     " already holds frames; move or remove them, or capture into another "
                     "directory";
}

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
  const std::filesystem::path lock_path = directory / kLockFileName;
  // A directory that cannot be used is refused before anything is made in
  // it.
  if (const int held = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW); held >= 0) {
    const bool taken = ::flock(held, LOCK_EX | LOCK_NB) != 0;
    ::close(held);
    if (taken) {
      error = busy(directory);
      return std::nullopt;
    }
  }
  error = whyNotEmpty(frames);
  if (!error.empty()) return std::nullopt;

  std::error_code ec;
  std::filesystem::create_directories(frames, ec);
  if (!ec && !std::filesystem::is_directory(frames, ec) && !ec) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    error = "cannot write to " + directory.string() + ": " + ec.message();
    return std::nullopt;
  }
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (lock < 0) {
    error = "cannot write " + lock_path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  CaptureDirectory claimed(directory, lock);
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    error = busy(directory);
    return std::nullopt;
  }
  // Another run may have come and gone since the look above.
  error = whyNotEmpty(frames);
  if (!error.empty()) return std::nullopt;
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
