#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace morvo::machine {

// DOS standard input: the console, or a file it was redirected from.
class StandardInput {
 public:
  StandardInput() = default;
  ~StandardInput();
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  // Redirected from `path`, or from the host's standard input for "-".
  // Returns false when the file cannot be opened or is a directory.
  bool redirectFrom(const std::string& path);

  // Back to the console, as at power-on: a redirected file is closed.
  void reset();

  bool redirected() const { return descriptor_ >= 0; }
  // The next byte, or -1 at the end of the input. While a read waits for
  // its byte (on a pipe, a terminal), `waiting` is called now and then, and
  // at once after a signal; it may throw to stop the run.
  int readByte();
  void onWaiting(std::function<void()> waiting) { waiting_ = std::move(waiting); }

 private:
  // Waits until the input can be read; false when `waiting` should be
  // called first.
  bool readable() const;

  int descriptor_ = -1;
  bool owned_ = false;
  std::array<uint8_t, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::function<void()> waiting_;
};

}  // namespace morvo::machine
