#include "host/record/recording_target.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/outputs/recording.hpp"

namespace morvo::host::record {

namespace {

// How often a partial file that another run renamed away between its
// open and its lock is opened again.
constexpr int kMostClaims = 8;

}  // namespace

std::filesystem::path RecordingTarget::writingPathFor(const std::filesystem::path& file) {
  const std::filesystem::path target = recordingTarget(file);
  struct stat info {};
  const bool as_it_is = ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  return as_it_is ? target : partialRecordingPath(file);
}

std::unique_ptr<RecordingTarget> RecordingTarget::claim(const std::filesystem::path& file,
                                                        std::string& error) {
  const std::filesystem::path target = recordingTarget(file);
  const std::filesystem::path partial = partialRecordingPath(file);
  if (writingPathFor(file) != partial) {
    return std::unique_ptr<RecordingTarget>(new RecordingTarget(target, target, -1));
  }
  for (int attempt = 0; attempt < kMostClaims; ++attempt) {
    const int lock = ::open(partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock < 0) {
      error = "cannot write " + partial.string() + ": " + std::strerror(errno);
      return nullptr;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int error_number = errno;
      ::close(lock);
      error = error_number == EWOULDBLOCK
                  ? file.string() +
                        " is being recorded by another running morvo; wait for it to end or "
                        "record into another file"
                  : "cannot lock " + partial.string() + ": " + std::strerror(error_number);
      return nullptr;
    }
    // The file locked must still be the one under the partial name: the run
    // that held it may have completed it meanwhile.
    struct stat held {};
    struct stat named {};
    if (::fstat(lock, &held) == 0 && ::stat(partial.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      if (::ftruncate(lock, 0) != 0) {
        error = "cannot write " + partial.string() + ": " + std::strerror(errno);
        ::close(lock);
        return nullptr;
      }
      return std::unique_ptr<RecordingTarget>(new RecordingTarget(target, partial, lock));
    }
    ::close(lock);
  }
  error = "cannot write " + partial.string() + ": other runs keep taking it";
  return nullptr;
}

RecordingTarget::~RecordingTarget() {
  discard();
}

bool RecordingTarget::complete(std::string& error) {
  if (!partial()) return true;
  if (::rename(writing_.c_str(), target_.c_str()) != 0) {
    error = "cannot rename " + writing_.string() + " to " + target_.string() + ": " +
            std::strerror(errno);
    return false;
  }
  release();
  return true;
}

void RecordingTarget::discard() {
  if (!partial()) return;
  ::unlink(writing_.c_str());
  release();
}

void RecordingTarget::release() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

}  // namespace morvo::host::record
