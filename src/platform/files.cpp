#include "platform/files.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/machine.hpp"
#include "platform/host_file.hpp"
#include "platform/memory_file.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

namespace {

constexpr int16_t kFirstFileNumber = 1;
constexpr int16_t kLastFileNumber = 255;

// Bytes of a file read ahead in one host read, served from memory.
constexpr std::size_t kReadAheadBytes = 64 * 1024;

// A file number in use: its file, the bytes before the next read, and the
// part of a host file read ahead.
struct OpenFile {
  HostFile host;    // a file of the host,
  MemoryFile held;  // or one of a directory held in memory
  int64_t position = 0;
  std::vector<char> ahead;
  int64_t ahead_at = 0;

  bool isOpen() const { return held.isOpen() || host.isOpen(); }
};

// The program's file numbers; index 0 is never used.
std::array<OpenFile, kLastFileNumber + 1>& fileTable() {
  static std::array<OpenFile, kLastFileNumber + 1> table{};
  return table;
}

bool isFileNumber(int16_t fileNumber) {
  return fileNumber >= kFirstFileNumber && fileNumber <= kLastFileNumber;
}

bool isOpen(int16_t fileNumber) {
  return isFileNumber(fileNumber) && fileTable()[static_cast<std::size_t>(fileNumber)].isOpen();
}

OpenFile& openFile(int16_t fileNumber) {
  if (!isOpen(fileNumber)) raiseError(errors::kBadFileNameOrNumber);
  return fileTable()[static_cast<std::size_t>(fileNumber)];
}

void chargeFileCall(std::size_t bytes) {
  machine::Machine& m = pc();
  m.charge(m.costs().file_call_ns +
           static_cast<machine::Nanoseconds>(bytes) * m.costs().file_byte_ns);
}

// A name the host cannot take as a path at all: nothing to open, or a NUL
// byte that would cut the path short and name another file.
bool isUnusableName(const std::string& name) {
  return name.empty() || name.find('\0') != std::string::npos;
}

// Reads up to `count` bytes at the position, through the bytes read ahead
// when the read is a small one.
HostFile::Read readAt(OpenFile& file, void* destination, std::size_t count) {
  if (!pc().fastPaths() || count > kReadAheadBytes) {
    return file.host.readAt(file.position, destination, count);
  }
  const auto ahead_end = file.ahead_at + static_cast<int64_t>(file.ahead.size());
  if (file.position < file.ahead_at || file.position + static_cast<int64_t>(count) > ahead_end) {
    file.ahead.resize(kReadAheadBytes);
    const HostFile::Read read = file.host.readAt(file.position, file.ahead.data(), kReadAheadBytes);
    file.ahead.resize(read.failure != nullptr ? 0 : read.bytes);
    file.ahead_at = file.position;
    if (read.failure != nullptr) return {0, read.failure};
  }
  const auto offset = static_cast<std::size_t>(file.position - file.ahead_at);
  const std::size_t bytes = std::min(count, file.ahead.size() - offset);
  std::memcpy(destination, file.ahead.data() + offset, bytes);
  return {bytes, nullptr};
}

// Fills `count` bytes at the position; those beyond the end of the file are
// 0, and the position moves by the bytes that were there.
void readBytes(int16_t fileNumber, void* destination, std::size_t count) {
  OpenFile& file = openFile(fileNumber);
  std::memset(destination, 0, count);
  std::size_t got = 0;
  if (file.held.isOpen()) {
    got = file.held.readAt(file.position, destination, count);
  } else {
    const HostFile::Read read = readAt(file, destination, count);
    if (read.failure != nullptr) raiseError(read.failure);
    got = read.bytes;
  }
  file.position += static_cast<int64_t>(got);
  chargeFileCall(got);
}

// The file `name` in the machine's current directory, opened for reading.
OpenFile openNamed(machine::Machine& m, const std::string& name) {
  if (machine::MemoryDirectory* directory = m.memoryDirectory()) {
    return OpenFile{HostFile(), MemoryFile(directory->open(name)), 0};
  }
  HostOpen opened = openHostFile(m.currentDirectory() / name);
  if (opened.refusal != nullptr) raiseError(opened.refusal);
  return OpenFile{std::move(opened.file), MemoryFile(), 0};
}

}  // namespace

void openBinaryFile(const std::string& name, int16_t fileNumber) {
  if (!isFileNumber(fileNumber)) raiseError(errors::kBadFileNameOrNumber);
  if (isOpen(fileNumber)) raiseError(errors::kFileAlreadyOpen);
  if (isUnusableName(name)) raiseError(errors::kBadFileNameOrNumber);
  machine::Machine& m = pc();
  fileTable()[static_cast<std::size_t>(fileNumber)] = openNamed(m, name);
  m.trace(machine::TraceEvent::Open{.name = name, .number = fileNumber});
  chargeFileCall(0);
}

int16_t nextFreeFileNumber() {
  for (int16_t n = kFirstFileNumber; n <= kLastFileNumber; ++n) {
    if (!isOpen(n)) {
      chargeFileCall(0);
      return n;
    }
  }
  raiseError(errors::kTooManyFiles);
}

void readFromFile(int16_t fileNumber, int16_t& value) {
  uint8_t bytes[2] = {};
  readBytes(fileNumber, bytes, sizeof bytes);
  value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

void readFromFile(int16_t fileNumber, int32_t& value) {
  uint8_t bytes[4] = {};
  readBytes(fileNumber, bytes, sizeof bytes);
  value = static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void readFromFile(int16_t fileNumber, std::string& destination) {
  readBytes(fileNumber, destination.data(), destination.size());
}

void seekFile(int16_t fileNumber, int32_t position) {
  OpenFile& file = openFile(fileNumber);
  if (position <= 0) raiseError(errors::kBadRecordNumber);
  file.position = static_cast<int64_t>(position) - 1;
  chargeFileCall(0);
}

int16_t filePosition(int16_t fileNumber) {
  const OpenFile& file = openFile(fileNumber);
  chargeFileCall(0);
  return static_cast<int16_t>(static_cast<uint16_t>(file.position & 0xFFFF));
}

void closeFile(int16_t fileNumber) {
  if (isOpen(fileNumber)) fileTable()[static_cast<std::size_t>(fileNumber)] = OpenFile{};
  chargeFileCall(0);
}

void closeAllFiles() {
  resetOpenFiles();
  chargeFileCall(0);
}

void resetOpenFiles() {
  for (OpenFile& file : fileTable()) file = OpenFile{};
}

}  // namespace morvo::platform
