#include "host/outputs/output_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace morvo::host {

OutputPaths::File OutputPaths::identify(const std::string& what, const std::filesystem::path& path,
                                        bool input) {
  File file{.what = what, .path = path, .input = input};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    file.exists = true;
    file.regular = S_ISREG(info.st_mode);
    file.device = info.st_dev;
    file.inode = info.st_ino;
  }
  std::error_code ec;
  file.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec) file.resolved = path.lexically_normal();
  return file;
}

bool OutputPaths::same(const File& a, const File& b) {
  // Only a regular file can be overwritten: a terminal, a pipe or
  // /dev/null may well be read and written by one run.
  if (a.exists && b.exists) return a.regular && a.device == b.device && a.inode == b.inode;
  return !a.exists && !b.exists && a.resolved == b.resolved;
}

void OutputPaths::addInput(const std::string& what, const std::filesystem::path& path) {
  files_.push_back(identify(what, path, true));
}

void OutputPaths::addStandardInput(const std::string& what) {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return;
  files_.push_back(File{.what = what,
                        .path = "- (the standard input)",
                        .input = true,
                        .exists = true,
                        .regular = S_ISREG(info.st_mode),
                        .device = info.st_dev,
                        .inode = info.st_ino});
}

bool OutputPaths::addOutput(const std::string& what, const std::filesystem::path& path,
                            std::string& error) {
  File output = identify(what, path, false);
  for (const File& other : files_) {
    if (!same(output, other)) continue;
    error = what + " " + path.string() + " is the same file as " + other.what + " " +
            other.path.string() + (other.input ? ", which morvo reads" : ", which morvo writes") +
            "; choose another file";
    return false;
  }
  files_.push_back(std::move(output));
  return true;
}

}  // namespace morvo::host
