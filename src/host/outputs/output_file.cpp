#include "host/outputs/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace morvo::host {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

OutputFile::~OutputFile() {
  if (descriptor_ >= 0 && owned_) ::close(descriptor_);
}

bool OutputFile::open(const std::filesystem::path& path) {
  path_ = path;
  // The buffer first: without memory for it no file is made.
  buffer_.reserve(kBufferBytes);
  written_ = 0;
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) return fail(errno);
  return true;
}

bool OutputFile::prepare(const std::filesystem::path& path) {
  path_ = path;
  buffer_.reserve(kBufferBytes);
  if (path == "-") {
    descriptor_ = STDOUT_FILENO;
    owned_ = false;
  } else {
    // The name to remove is known before the file is made.
    struct stat info {};
    std::error_code ec;
    if (::stat(path.c_str(), &info) != 0) made_ = std::filesystem::absolute(path, ec);
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
      made_.clear();
      return fail(errno);
    }
  }
  return true;
}

bool OutputFile::begin() {
  made_.clear();
  struct stat info {};
  if (descriptor_ < 0 || !owned_ || ::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
    return true;
  }
  return ::ftruncate(descriptor_, 0) == 0 || fail(errno);
}

void OutputFile::discard() {
  if (descriptor_ >= 0 && owned_) ::close(descriptor_);
  descriptor_ = -1;
  buffer_.clear();
  std::error_code ignored;
  if (!made_.empty()) std::filesystem::remove(made_, ignored);
  made_.clear();
}

bool OutputFile::fail(int error_number) {
  if (failure_.empty()) {
    failure_ = std::strerror(error_number);
    failure_errno_ = error_number;
  }
  buffer_.clear();
  return false;
}

bool OutputFile::write(const void* bytes, std::size_t count) {
  if (descriptor_ < 0 || failed()) return false;
  const auto* from = static_cast<const uint8_t*>(bytes);
  buffer_.insert(buffer_.end(), from, from + count);
  return buffer_.size() < kBufferBytes || flush();
}

bool OutputFile::flush() {
  if (descriptor_ < 0 || failed()) return false;
  const uint64_t whole = written_;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error_number = n < 0 ? errno : ENOSPC;
      // A buffer that reached the file only in part is taken back, so that
      // the file ends where a write of the caller's ended (a trace at a
      // whole line). Where a file cannot be cut (a pipe), it stays as it is.
      if (::ftruncate(descriptor_, static_cast<off_t>(whole)) == 0) written_ = whole;
      return fail(error_number);
    }
    done += static_cast<std::size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* bytes, std::size_t count) {
  if (descriptor_ < 0 || (!failed() && !flush())) return false;
  const auto* from = static_cast<const uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(descriptor_, from + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::rewind() {
  struct stat status {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) return false;
  buffer_.clear();
  written_ = 0;
  return true;
}

bool OutputFile::close() {
  if (descriptor_ < 0) return !failed();
  flush();
  if (owned_ && ::close(descriptor_) != 0) fail(errno);
  descriptor_ = -1;
  return !failed();
}

void reportOutputFailure(const std::string& output, const std::filesystem::path& file,
                         const std::string& reason) {
  std::fprintf(stderr, "morvo: %s: cannot write %s: %s; the %s stops here, the run goes on\n",
               output.c_str(), file.c_str(), reason.c_str(), output.c_str());
}

void reportOutputFailure(const std::string& output, const OutputFile& file) {
  if (!file.brokenPipe()) reportOutputFailure(output, file.path(), file.failure());
}

}  // namespace morvo::host
