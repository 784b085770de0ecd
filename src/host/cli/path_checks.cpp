#include "host/cli/path_checks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace morvo::host {

namespace {

std::string reason(int error_number) {
  return std::strerror(error_number);
}

// The directory a new entry `name` would be made in.
std::filesystem::path directoryOf(const std::filesystem::path& name) {
  return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

// An existing directory that a new entry can be made in.
std::string whyNoRoomIn(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return reason(errno);
  if (!S_ISDIR(info.st_mode)) return reason(ENOTDIR);
  return ::access(directory.c_str(), W_OK | X_OK) == 0 ? "" : reason(errno);
}

}  // namespace

std::string whyUnwritable(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return reason(EISDIR);
    return ::access(file.c_str(), W_OK) == 0 ? "" : reason(errno);
  }
  if (errno != ENOENT) return reason(errno);
  std::filesystem::path made = file;
  std::error_code ec;
  if (std::filesystem::is_symlink(file, ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (!ec) made = target.is_absolute() ? target : directoryOf(file) / target;
  }
  return whyNoRoomIn(directoryOf(made));
}

std::string whyNoDirectory(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) == 0) return whyNoRoomIn(directory);
  if (errno != ENOENT) return reason(errno);
  // The missing directories are made from the nearest one that exists.
  std::filesystem::path existing = directoryOf(directory);
  while (::stat(existing.c_str(), &info) != 0) {
    const int error_number = errno;
    if (error_number != ENOENT || existing == directoryOf(existing)) return reason(error_number);
    existing = directoryOf(existing);
  }
  return whyNoRoomIn(existing);
}

std::string whyUnreadable(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return reason(errno);
  if (S_ISDIR(info.st_mode)) return reason(EISDIR);
  return ::access(file.c_str(), R_OK) == 0 ? "" : reason(errno);
}

std::string whyUnreadableDirectory(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return reason(errno);
  if (!S_ISDIR(info.st_mode)) return reason(ENOTDIR);
  return ::access(directory.c_str(), R_OK | X_OK) == 0 ? "" : reason(errno);
}

}  // namespace morvo::host
