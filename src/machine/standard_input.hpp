#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace morvo::machine {

// DOS standard input: the console, or a file it was redirected from.
class StandardInput {
 public:
  StandardInput() = default;
  // Redirected from `path`, or from the host's standard input for "-".
  // Returns false when the file cannot be opened or is a directory.
  bool redirectFrom(const std::string& path);

  bool redirected() const { return redirected_; }
  // The next byte, or -1 at the end of the input.
  int readByte();

 private:
  struct Closer {
    void operator()(std::FILE* f) const {
      if (f && f != stdin) std::fclose(f);
    }
  };
  bool redirected_ = false;
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace morvo::machine
