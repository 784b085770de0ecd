#include "machine/memory_directory.hpp"

namespace morvo::machine {

void MemoryDirectory::put(const std::string& name, const uint8_t* bytes, std::size_t count) {
  files_[name].assign(bytes, bytes + count);
}

const std::vector<uint8_t>* MemoryDirectory::find(const std::string& name) const {
  const auto file = files_.find(name);
  return file == files_.end() ? nullptr : &file->second;
}

}  // namespace morvo::machine
