#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace morvo::platform {

enum class FileAccess { readWrite, writeOnly, readOnly };

struct HostOpen;
HostOpen openHostFile(const std::filesystem::path& path);

// One real file of the host behind an open file number. It is only ever
// read: the presentation's data files must stay as they are, so nothing
// here writes, truncates or resizes a file.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  void close();

  // Reads up to `count` bytes at `offset`, fewer at the end of the file.
  struct Read {
    std::size_t bytes = 0;
    const char* failure = nullptr;  // the run-time error message of a failed read
  };
  Read readAt(int64_t offset, void* destination, std::size_t count) const;

 private:
  friend HostOpen openHostFile(const std::filesystem::path& path);
  HostFile(int descriptor, FileAccess access) : descriptor_(descriptor), access_(access) {}

  int descriptor_ = -1;
  FileAccess access_ = FileAccess::readWrite;
};

// An open: the file, or the run-time error message of the refusal.
struct HostOpen {
  HostFile file;
  const char* refusal = nullptr;
};

// Opens `path` for reading and writing, creating it empty when it is
// missing; when read-write access is refused, write-only and then read-only
// access are tried. Only regular files are opened.
HostOpen openHostFile(const std::filesystem::path& path);

// The run-time error message for a refused open with this errno.
const char* openRefusalMessage(int error_number);
// The same for a missing file whose creation was refused: a directory that
// takes no new file (not writable, on a read-only or full file system, full
// itself) has no more room for files.
const char* creationRefusalMessage(int error_number);

}  // namespace morvo::platform
