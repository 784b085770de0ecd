#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvo::test {

// A scratch directory for a process that has no test fixture (a benchmark),
// named after `tag` and removed with it: the presentation reads its files
// from there.
struct ScratchDirectory {
  std::filesystem::path path;

  explicit ScratchDirectory(const std::string& tag) {
    std::string name =
        (std::filesystem::temp_directory_path() / ("morvo-" + tag + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) abort();
    path = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace morvo::test
