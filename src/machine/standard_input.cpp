#include "machine/standard_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morvo::machine {

namespace {

// How long one look for input waits before the host is asked whether the
// run goes on; it only bounds the answer to a stop, never a result.
constexpr int kWaitSlice_ms = 100;

}  // namespace

StandardInput::~StandardInput() {
  if (owned_) ::close(descriptor_);
}

void StandardInput::reset() {
  if (owned_) ::close(descriptor_);
  descriptor_ = -1;
  owned_ = false;
  next_ = filled_ = 0;
  waiting_ = nullptr;
}

bool StandardInput::redirectFrom(const std::string& path) {
  const bool host_input = path == "-";
  const int descriptor = host_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  // A directory opens, but reads as an input that is over at once.
  struct stat info {};
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    if (!host_input) ::close(descriptor);
    return false;
  }
  if (owned_) ::close(descriptor_);
  descriptor_ = descriptor;
  owned_ = !host_input;
  next_ = filled_ = 0;
  return true;
}

bool StandardInput::readable() const {
  pollfd want{descriptor_, POLLIN, 0};
  return ::poll(&want, 1, kWaitSlice_ms) > 0;
}

int StandardInput::readByte() {
  if (descriptor_ < 0) return -1;
  while (next_ == filled_) {
    if (!readable()) {
      if (waiting_) waiting_();
      continue;
    }
    const ssize_t n = ::read(descriptor_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    next_ = 0;
    filled_ = static_cast<std::size_t>(n);
  }
  return buffer_[next_++];
}

}  // namespace morvo::machine
