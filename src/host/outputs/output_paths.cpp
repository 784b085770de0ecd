#include "host/outputs/output_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

OutputPaths::File OutputPaths::standardStream(const std::string& what, const std::string& name,
                                              int descriptor, bool input) {
  File file{.what = what, .path = name, .input = input};
  struct stat info {};
  if (::fstat(descriptor, &info) == 0) {
    file.exists = true;
    file.regular = S_ISREG(info.st_mode);
    file.device = info.st_dev;
    file.inode = info.st_ino;
  }
  return file;
}

bool OutputPaths::same(const File& a, const File& b) {
  // Only a regular file can be overwritten: a terminal, a pipe or
  // /dev/null may well be read and written by one run.
  if (a.exists && b.exists) return a.regular && a.device == b.device && a.inode == b.inode;
  return !a.exists && !b.exists && a.resolved == b.resolved;
}

bool OutputPaths::within(const File& file, const File& directory) {
  if (file.resolved.empty() || directory.resolved.empty()) return false;
  if (file.resolved == directory.resolved) return true;
  if (!directory.only_its_own) return false;
  const auto [dir_end, file_at] =
      std::mismatch(directory.resolved.begin(), directory.resolved.end(), file.resolved.begin(),
                    file.resolved.end());
  return dir_end == directory.resolved.end();
}

std::string OutputPaths::clash(const File& output, const File& other) {
  const std::string another =
      output.directory ? "; choose another directory" : "; choose another file";
  if (output.directory || other.directory) {
    const File& directory = other.directory ? other : output;
    const File& file = other.directory ? output : other;
    const bool inside = file.resolved != directory.resolved;
    return file.what + " " + file.path.string() + (inside ? " is inside" : " is") +
           " the directory of " + directory.what + " " + directory.path.string() +
           (inside ? ", which holds only what morvo writes there" : "") + another;
  }
  return output.what + " " + output.path.string() + " is the same file as " + other.what + " " +
         other.path.string() + (other.input ? ", which morvo reads" : ", which morvo writes") +
         another;
}

void OutputPaths::addInput(const std::string& what, const std::filesystem::path& path) {
  files_.push_back(identify(what, path, true));
}

void OutputPaths::addStandardInput(const std::string& what) {
  files_.push_back(standardStream(what, "- (the standard input)", STDIN_FILENO, true));
}

bool OutputPaths::addOutput(const std::string& what, const std::filesystem::path& path,
                            std::string& error) {
  File output = path == "-" ? standardStream(what, "- (the standard output)", STDOUT_FILENO, false)
                            : identify(what, path, false);
  for (const File& other : files_) {
    if (other.directory ? !within(output, other) : !same(output, other)) continue;
    error = clash(output, other);
    return false;
  }
  files_.push_back(std::move(output));
  return true;
}

bool OutputPaths::addOutputDirectory(const std::string& what, const std::filesystem::path& path,
                                     bool only_its_own, std::string& error) {
  File directory = identify(what, path, false);
  directory.directory = true;
  directory.only_its_own = only_its_own;
  for (const File& other : files_) {
    if (other.input || !within(other, directory)) continue;
    error = clash(directory, other);
    return false;
  }
  files_.push_back(std::move(directory));
  return true;
}

}  // namespace morvo::host
