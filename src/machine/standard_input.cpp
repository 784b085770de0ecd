#include "machine/standard_input.hpp"

#include <sys/stat.h>

namespace morvo::machine {

bool StandardInput::redirectFrom(const std::string& path) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // A directory opens, but reads as an input that is over at once.
  struct stat info {};
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (f != stdin) std::fclose(f);
    return false;
  }
  file_.reset(f);
  redirected_ = true;
  return true;
}

int StandardInput::readByte() {
  if (!file_) return -1;
  const int c = std::fgetc(file_.get());
  return c == EOF ? -1 : c;
}

}  // namespace morvo::machine
