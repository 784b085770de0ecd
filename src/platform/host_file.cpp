#include "platform/host_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/program.hpp"

namespace morvo::platform {

namespace {

// Non-blocking, so that a name that turns out to be a pipe or a device can
// never stall the open; such a file is refused right after.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The access mode was refused, so a narrower one may still be granted.
bool isAccessRefusal(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return true;
    default:
      return false;
  }
}

bool isMissing(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool isRegularFile(int descriptor) {
  struct stat info {};
  return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

// Something other than a regular file stands at the path: a directory, a
// pipe, a device. The presentation reads data files only.
bool isOtherThanRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

HostFile::~HostFile() {
  close();
}

HostFile::HostFile(HostFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), access_(other.access_) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    access_ = other.access_;
  }
  return *this;
}

void HostFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

HostFile::Read HostFile::readAt(int64_t offset, void* destination, std::size_t count) const {
  // DOS refuses a read on a handle that was granted for writing only.
  if (access_ == FileAccess::writeOnly) return {0, errors::kPermissionDenied};
  auto* bytes = static_cast<char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(descriptor_, bytes + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return {done, errors::kPathFileAccessError};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return {done, nullptr};
}

const char* openRefusalMessage(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return errors::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return errors::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EMLINK:
    case EMFILE:
    case ENFILE:
      return errors::kTooManyFiles;
    default:
      return errors::kPathFileAccessError;
  }
}

const char* creationRefusalMessage(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EMLINK:
      return errors::kTooManyFiles;
    default:
      return openRefusalMessage(error_number);
  }
}

HostOpen openHostFile(const std::filesystem::path& path) {
  if (isOtherThanRegularFile(path)) return {HostFile(), errors::kPathFileAccessError};
  const bool creating = isMissing(path);
  // No O_TRUNC: an existing file is opened as it is. A missing one is
  // created empty, since the presentation's open is a read-write open that
  // makes its file; the empty file then fails the presentation's own checks.
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0666);
  FileAccess access = FileAccess::readWrite;
  const int first_error = errno;
  if (descriptor < 0 && isAccessRefusal(first_error)) {
    descriptor = ::open(path.c_str(), O_WRONLY | kOpenFlags);
    access = FileAccess::writeOnly;
  }
  if (descriptor < 0 && isAccessRefusal(first_error)) {
    descriptor = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    access = FileAccess::readOnly;
  }
  // The read-write refusal says most about why the file cannot be had: a
  // narrower attempt on a missing file only adds "not found".
  if (descriptor < 0) {
    return {HostFile(),
            creating ? creationRefusalMessage(first_error) : openRefusalMessage(first_error)};
  }
  HostFile file(descriptor, access);
  if (!isRegularFile(descriptor)) return {HostFile(), errors::kPathFileAccessError};
  return {std::move(file), nullptr};
}

}  // namespace morvo::platform
