#include "host/outputs/frame_name.hpp"

#include <cstdio>

namespace morvo::host {

std::string frameFileName(int64_t ms, int later_in_ms) {
  char name[40];
  if (later_in_ms == 0) {
    std::snprintf(name, sizeof name, "%08lld.png", static_cast<long long>(ms));
  } else {
    std::snprintf(name, sizeof name, "%08lldthen%d.png", static_cast<long long>(ms), later_in_ms);
  }
  return name;
}

}  // namespace morvo::host
