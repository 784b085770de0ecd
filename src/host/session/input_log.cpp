#include "host/session/input_log.hpp"

#include <algorithm>

namespace morvo::host {

void InputLog::cutAt(machine::Nanoseconds t_ns) {
  std::erase_if(entries_, [t_ns](const Entry& e) { return e.at >= t_ns; });
}

std::vector<InputLog::Entry> InputLog::before(machine::Nanoseconds t_ns) const {
  std::vector<Entry> kept;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(kept),
               [t_ns](const Entry& e) { return e.at < t_ns; });
  return kept;
}

}  // namespace morvo::host
