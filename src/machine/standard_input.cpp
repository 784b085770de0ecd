#include "machine/standard_input.hpp"

namespace morvo::machine {

bool StandardInput::redirectFrom(const std::string& path) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) return false;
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
