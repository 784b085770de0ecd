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
  // of the files added before, or a directory an output writes ("-" is the
  // standard output).
  bool addOutput(const std::string& what, const std::filesystem::path& path, std::string& error);
  // A directory that an output makes and fills (a capture's): no other
  // output may be that directory, nor, when `only_its_own`, lie inside it.
  bool addOutputDirectory(const std::string& what, const std::filesystem::path& path,
                          bool only_its_own, std::string& error);

 private:
  struct File {
    std::string what;
    std::filesystem::path path;
    bool input = false;
    // A directory an output fills; `only_its_own` when nothing else may be
    // made inside it.
    bool directory = false;
    bool only_its_own = false;
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path resolved;
  };
  static File identify(const std::string& what, const std::filesystem::path& path, bool input);
  static File standardStream(const std::string& what, const std::string& name, int descriptor,
                             bool input);
  static bool same(const File& a, const File& b);
  // Whether `file` is, or lies inside, the output directory `directory`.
  static bool within(const File& file, const File& directory);
  // The refusal of `output`, which meets `other`.
  static std::string clash(const File& output, const File& other);

  std::vector<File> files_;
};

}  // namespace morvo::host
