#include "platform/memory_file.hpp"

#include <algorithm>
#include <cstring>

namespace morvo::platform {

std::size_t MemoryFile::readAt(int64_t offset, void* destination, std::size_t count) const {
  if (offset < 0 || static_cast<uint64_t>(offset) >= bytes_->size()) return 0;
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t got = std::min(count, bytes_->size() - start);
  std::memcpy(destination, bytes_->data() + start, got);
  return got;
}

}  // namespace morvo::platform
