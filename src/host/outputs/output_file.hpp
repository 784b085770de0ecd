#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvo::host {

// A file the run writes, through a buffer of its own. Every write and the
// close are checked; the first failure is kept with its reason, and from
// then on the file takes nothing more.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, emptied; false (with the reason kept) when it
  // cannot be opened. Once closed, an OutputFile may open the next file.
  bool open(const std::filesystem::path& path);
  // Opens `path` for writing and leaves it as it is, so that a run refused
  // later changes nothing: a file that exists is emptied by begin(), one
  // that does not is made, and removed again by discard(). "-" is the
  // standard output. A FIFO waits here for its reader.
  bool prepare(const std::filesystem::path& path);
  // Empties the file that prepare() opened; false when that failed.
  bool begin();
  // Closes the file that prepare() opened, and removes it if it made it.
  void discard();
  bool isOpen() const { return descriptor_ >= 0; }
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // The failure was a write into a pipe that nobody reads any more.
  bool brokenPipe() const { return failure_errno_ == EPIPE; }
  // The open was cut short by a signal (a FIFO that waited for its reader).
  bool interrupted() const { return failure_errno_ == EINTR; }
  const std::filesystem::path& path() const { return path_; }

  // Buffers `count` bytes; false once the file has failed.
  bool write(const void* bytes, std::size_t count);
  // Writes the buffer out to the file.
  bool flush();
  // Writes `count` bytes at `offset` in place, after the buffer is out; it
  // is still tried once the file has failed, to mend what reached it.
  bool writeAt(uint64_t offset, const void* bytes, std::size_t count);
  // The bytes that reached the file in order (not those written in place).
  uint64_t written() const { return written_; }
  // Flushes and closes; false when that failed or the file had failed.
  bool close();
  // Empties the file to begin it again, with what is buffered dropped;
  // false (the file unchanged) when it is not a regular file.
  bool rewind();

 private:
  bool fail(int error_number);

  int descriptor_ = -1;
  // The standard output is written, never closed.
  bool owned_ = true;
  std::filesystem::path path_;
  // The file prepare() made, to remove on discard().
  std::filesystem::path made_;
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
  std::string failure_;
  int failure_errno_ = 0;
};

// An output that could not be written says so once, in one line that names
// the output, its file and the reason; the output then stops and the run
// goes on (and later exits with kOutputFailedExitCode).
void reportOutputFailure(const std::string& output, const std::filesystem::path& file,
                         const std::string& reason);
// The same for a failed file; a broken pipe says nothing here, as it is the
// pipe's signal that stops the run and says so.
void reportOutputFailure(const std::string& output, const OutputFile& file);

}  // namespace morvo::host
