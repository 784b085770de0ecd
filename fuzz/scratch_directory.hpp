#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvo::fuzz {

// One scratch directory per fuzzing process, removed when it exits: the
// presentation reads its files from there.
struct ScratchDirectory {
  std::filesystem::path path;

  explicit ScratchDirectory(const std::string& tag) {
    std::string name =
        (std::filesystem::temp_directory_path() / ("morvo-fuzz-" + tag + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) abort();
    path = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace morvo::fuzz
