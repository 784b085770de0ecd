#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace morvo::machine {

// A current directory whose files are held in memory, by name, instead of
// on the host's disk: a test or a fuzzer hands the presentation its data
// files without writing them anywhere.
class MemoryDirectory {
 public:
  // The file `name` holds `bytes` from now on.
  void put(const std::string& name, const uint8_t* bytes, std::size_t count);
  // The file `name`; a missing one is created empty, as an open on the host
  // creates it. Stays valid as long as the directory, whatever `put` does.
  const std::vector<uint8_t>& open(const std::string& name) { return files_[name]; }
  // Null when there is no such file.
  const std::vector<uint8_t>* find(const std::string& name) const;

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

}  // namespace morvo::machine
