#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace morvo::host {

// The files a run reads and the files it writes, gathered before anything
// is opened: an output that is the same file as one the presentation reads,
// or as another output, is refused, so that no run overwrites its own
// input. Two names are one file when they reach the same device and inode;
// a file that does not exist yet is compared by its resolved path.
class OutputPaths {
 public:
  // `what` names the file in messages ("the picture", "--stdin").
  void addInput(const std::string& what, const std::filesystem::path& path);
  // The host's own standard input, when it is a file.
  void addStandardInput(const std::string& what);
  // False, with a message naming both files in `error`, when `path` is one
  // of the files added before.
  bool addOutput(const std::string& what, const std::filesystem::path& path, std::string& error);

 private:
  struct File {
    std::string what;
    std::filesystem::path path;
    bool input = false;
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path resolved;
  };
  static File identify(const std::string& what, const std::filesystem::path& path, bool input);
  static bool same(const File& a, const File& b);

  std::vector<File> files_;
};

}  // namespace morvo::host
