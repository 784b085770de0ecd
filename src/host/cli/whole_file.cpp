#include "host/cli/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvo::host {

namespace {

constexpr int kNameAttempts = 100;

bool writeAll(int descriptor, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                 std::string& error) {
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  std::filesystem::path part;
  int descriptor = -1;
  for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
    part = directory / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                        std::to_string(attempt) + ".part");
    // A name another process has just taken is passed over, never reused.
    descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = writeAll(descriptor, bytes);
  const int write_errno = errno;
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : write_errno);
    ::unlink(part.c_str());
    return false;
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

}  // namespace morvo::host
