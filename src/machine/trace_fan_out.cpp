#include "machine/trace_fan_out.hpp"

#include <algorithm>

namespace morvo::machine {

void TraceFanOut::add(TraceSink& reader) {
  if (std::find(readers_.begin(), readers_.end(), &reader) == readers_.end()) {
    readers_.push_back(&reader);
  }
}

void TraceFanOut::remove(TraceSink& reader) {
  readers_.erase(std::remove(readers_.begin(), readers_.end(), &reader), readers_.end());
}

}  // namespace morvo::machine
