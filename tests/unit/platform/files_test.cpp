#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/program.hpp"
#include "support/child_process.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"
#include "unit/platform/raised_error.hpp"

namespace morvo::platform {
namespace {

namespace fs = std::filesystem;
using test::raisedError;

// Bytes that differ from their neighbours, so a read from the wrong place shows.
std::vector<uint8_t> patternBytes(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override { pc.build(); }

  // Writes `bytes` as `name` and opens it as file number `number`.
  void openWith(const std::string& name, const std::vector<uint8_t>& bytes, int16_t number = 1) {
    pc.dir.write(name, bytes);
    openBinaryFile(name, number);
  }

  std::string readString(int16_t number, std::size_t length) {
    std::string s(length, ' ');
    readFromFile(number, s);
    return s;
  }

  test::TestPc pc;
};

TEST_F(Files, MissingFileIsCreatedEmptyAndReadsAsZero) {
  ASSERT_FALSE(fs::exists(pc.dir / "new.dat"));
  openBinaryFile("new.dat", 1);
  ASSERT_TRUE(fs::is_regular_file(pc.dir / "new.dat"));
  EXPECT_EQ(fs::file_size(pc.dir / "new.dat"), 0u);
  int32_t value = -1;
  readFromFile(1, value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(filePosition(1), 0);
}

TEST_F(Files, ReadsLittleEndianFieldsInOrder) {
  openWith("fields.bin",
           {0x34, 0x12, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'});
  int16_t word = 0;
  int32_t dword = 0;
  readFromFile(1, word);
  EXPECT_EQ(word, 0x1234);
  readFromFile(1, word);
  EXPECT_EQ(word, -1);
  readFromFile(1, dword);
  EXPECT_EQ(dword, 0x12345678);
  readFromFile(1, dword);
  EXPECT_EQ(dword, -2);
  EXPECT_EQ(readString(1, 3), "abc");
  EXPECT_EQ(filePosition(1), 15);
}

TEST_F(Files, IntegerReadsPastTheEndGiveZerosAndStopAtTheEnd) {
  const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  openWith("six.bin", bytes);
  struct Case {
    int32_t seek_to;
    int width;
    int32_t expected;
    int16_t position_after;
  };
  const Case cases[] = {
      {5, 4, 0x55 + 256 * 0x66, 6},  // 2 bytes left
      {6, 2, 0x66, 6},               // 1 byte left
      {7, 4, 0, 6},                  // at the end
      {100, 2, 0, 99},               // past the end: the position stays where it was put
      {3, 4, 0x66554433, 6},         // exactly the last 4
  };
  for (const Case& c : cases) {
    seekFile(1, c.seek_to);
    int32_t value = -1;
    if (c.width == 2) {
      int16_t word = -1;
      readFromFile(1, word);
      value = word;
    } else {
      readFromFile(1, value);
    }
    EXPECT_EQ(value, c.expected) << "from " << c.seek_to;
    EXPECT_EQ(filePosition(1), c.position_after) << "from " << c.seek_to;
  }
}

TEST_F(Files, StringReadKeepsItsLengthAndFillsPastTheEndWithZeros) {
  openWith("abc", {'a', 'b', 'c'});
  seekFile(1, 2);
  EXPECT_EQ(readString(1, 5), std::string("bc\0\0\0", 5));
  EXPECT_EQ(filePosition(1), 3);
  std::string empty;
  seekFile(1, 1);
  readFromFile(1, empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(filePosition(1), 0);
}

TEST_F(Files, PositionCountsBytesReadAndSeekIsOneBased) {
  const std::vector<uint8_t> bytes = patternBytes(64);
  openWith("header.bin", bytes);
  readString(1, 44);
  EXPECT_EQ(filePosition(1), 44);
  seekFile(1, 13);
  EXPECT_EQ(static_cast<uint8_t>(readString(1, 1)[0]), bytes[12]);
  EXPECT_EQ(filePosition(1), 13);
  seekFile(1, 1);
  EXPECT_EQ(static_cast<uint8_t>(readString(1, 1)[0]), bytes[0]);
}

TEST_F(Files, PositionReportsItsLow16Bits) {
  openWith("short.bin", patternBytes(8));
  struct Case {
    int32_t seek_to;
    int16_t position;
  };
  for (const Case c :
       {Case{65536 + 45, 44}, Case{40001, -25536}, Case{65536 + 1, 0}, Case{INT32_MAX, -2}}) {
    seekFile(1, c.seek_to);
    EXPECT_EQ(filePosition(1), c.position) << c.seek_to;
    int16_t word = -1;
    readFromFile(1, word);
    EXPECT_EQ(word, 0) << c.seek_to;
  }
}

TEST_F(Files, SeekToZeroOrBelowIsABadRecordNumber) {
  openWith("any", patternBytes(4));
  for (const int32_t position : {0, -1, INT32_MIN}) {
    EXPECT_EQ(raisedError([&] { seekFile(1, position); }), errors::kBadRecordNumber) << position;
  }
}

TEST_F(Files, NumbersNotOpenAreBadFileNameOrNumber) {
  openWith("open", patternBytes(4), 3);
  for (const int16_t n : {int16_t{0}, int16_t{-1}, int16_t{7}, int16_t{255}, int16_t{256},
                          int16_t{INT16_MAX}, int16_t{INT16_MIN}}) {
    int16_t word = 0;
    int32_t dword = 0;
    std::string s = "xy";
    std::string empty;
    EXPECT_EQ(raisedError([&] { readFromFile(n, word); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { readFromFile(n, dword); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { readFromFile(n, s); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { readFromFile(n, empty); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { seekFile(n, 1); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { filePosition(n); }), errors::kBadFileNameOrNumber) << n;
    EXPECT_EQ(raisedError([&] { closeFile(n); }), "") << n;
  }
  EXPECT_EQ(filePosition(3), 0);
}

TEST_F(Files, OpenRefusesNumbersOutsideTheRangeBeforeTouchingTheDisk) {
  for (const int16_t n : {int16_t{0}, int16_t{-1}, int16_t{256}, int16_t{INT16_MIN}}) {
    EXPECT_EQ(raisedError([&] { openBinaryFile("never.dat", n); }), errors::kBadFileNameOrNumber)
        << n;
  }
  EXPECT_FALSE(fs::exists(pc.dir / "never.dat"));
  openBinaryFile("edge.dat", 255);
  EXPECT_EQ(filePosition(255), 0);
}

TEST_F(Files, OpenRefusesANumberInUse) {
  openWith("first", {1, 2});
  pc.dir.write("second", std::vector<uint8_t>{9, 9});
  EXPECT_EQ(raisedError([] { openBinaryFile("second", 1); }), errors::kFileAlreadyOpen);
  EXPECT_EQ(raisedError([] { openBinaryFile("first", 1); }), errors::kFileAlreadyOpen);
  int16_t word = 0;
  readFromFile(1, word);
  EXPECT_EQ(word, 0x0201);
}

TEST_F(Files, OpenRefusalsByWhatStandsAtTheName) {
  fs::create_directory(pc.dir / "sub");
  pc.dir.write("plain", std::vector<uint8_t>{1});
  ASSERT_EQ(mkfifo((pc.dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"", errors::kBadFileNameOrNumber},
      {std::string("cut\0off", 7), errors::kBadFileNameOrNumber},
      {"missing/x.dat", errors::kPathNotFound},
      {"plain/x.dat", errors::kPathNotFound},
      {"sub", errors::kPathFileAccessError},
      {"pipe", errors::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedError([&] { openBinaryFile(c.name, 1); }), c.message) << c.name;
    EXPECT_EQ(nextFreeFileNumber(), 1) << c.name;
  }
  EXPECT_FALSE(fs::exists(pc.dir / "cut"));
  EXPECT_FALSE(fs::exists(pc.dir / "missing"));
}

// The file's permissions for every user, and search permission on the
// directory, so that the user a child becomes meets exactly `perms`.
void permitEveryone(const test::TestPc& pc, const std::string& name, fs::perms perms) {
  fs::permissions(pc.dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(pc.dir / name, perms);
}

// `call` in a child that became a user whom file permissions bind (root
// becomes nobody), so that the permissions are what decides the open.
test::ChildOutcome asBoundUser(const std::function<std::string()>& call) {
  return test::runInChild(test::becomeUnprivileged, call);
}

// Read-write is refused, read-only is not: the file opens and reads.
TEST_F(Files, ReadOnlyFileIsStillOpenedAndRead) {
  pc.dir.write("locked.bin", std::vector<uint8_t>{0xCD, 0xAB});
  permitEveryone(pc, "locked.bin",
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const test::ChildOutcome outcome = asBoundUser([] {
    const std::string refused = raisedError([] { openBinaryFile("locked.bin", 1); });
    if (!refused.empty()) return "open: " + refused;
    int16_t word = 0;
    const std::string read_error = raisedError([&] { readFromFile(1, word); });
    return read_error.empty() ? std::to_string(word) : "read: " + read_error;
  });
  if (!outcome.unavailable.empty()) MORVO_UNAVAILABLE(outcome.unavailable);
  EXPECT_EQ(outcome.result, std::to_string(static_cast<int16_t>(0xABCD)));
  EXPECT_EQ(pc.dir.read("locked.bin"), (std::vector<uint8_t>{0xCD, 0xAB}));
}

TEST_F(Files, AccessRefusedByTheHostIsPermissionDenied) {
  pc.dir.write("secret", std::vector<uint8_t>{1, 2});
  permitEveryone(pc, "secret", fs::perms::none);
  const test::ChildOutcome outcome =
      asBoundUser([] { return raisedError([] { openBinaryFile("secret", 1); }); });
  if (!outcome.unavailable.empty()) MORVO_UNAVAILABLE(outcome.unavailable);
  EXPECT_EQ(outcome.result, errors::kPermissionDenied);
}

// A missing file in a directory that takes no new file: each case runs in a
// child process that becomes a user the directory's permissions bind, or
// mounts a file system of its own there.
TEST_F(Files, CreationRefusedByTheDirectoryIsTooManyFiles) {
  // Open to every user up to the directory the cases refuse.
  const fs::perms read_and_search = fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(pc.dir.path(), read_and_search | fs::perms::owner_write);
  const fs::path dir = pc.dir / "dir";
  struct Case {
    std::string name;
    std::function<std::string()> set_up;
  };
  const Case cases[] = {
      {"NotWritable", test::becomeUnprivileged},
      {"ReadOnlyFileSystem", [&] { return test::mountTmpfs(dir, "", true); }},
      // The file system's root directory takes the one inode there is.
      {"NoInodeLeft", [&] { return test::mountTmpfs(dir, "nr_inodes=1", false); }},
  };
  std::string not_tried;
  std::size_t tried = 0;
  for (const Case& c : cases) {
    fs::create_directory(dir);
    fs::permissions(dir, read_and_search);
    const test::ChildOutcome outcome = test::runInChild(c.set_up, [&] {
      const std::string error = raisedError([] { openBinaryFile("dir/new.dat", 1); });
      return error + (fs::exists(dir / "new.dat") ? " and made the file" : "");
    });
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
    if (outcome.unavailable.empty()) {
      EXPECT_EQ(outcome.result, errors::kTooManyFiles) << c.name;
      ++tried;
    } else {
      not_tried += c.name + " (" + outcome.unavailable + ") ";
    }
  }
  if (tried == 0) MORVO_UNAVAILABLE("not tried: " << not_tried);
  if (test::underCi() && !not_tried.empty()) ADD_FAILURE() << "not tried under CI: " << not_tried;
  if (!not_tried.empty()) std::cout << "not tried: " << not_tried << '\n';
}

TEST_F(Files, WriteOnlyFileOpensButRefusesReads) {
  pc.dir.write("drop", std::vector<uint8_t>{1, 2});
  permitEveryone(pc, "drop",
                 fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  const test::ChildOutcome outcome = asBoundUser([] {
    const std::string refused = raisedError([] { openBinaryFile("drop", 1); });
    if (!refused.empty()) return "open: " + refused;
    int16_t word = 0;
    return "read: " + raisedError([&] { readFromFile(1, word); });
  });
  if (!outcome.unavailable.empty()) MORVO_UNAVAILABLE(outcome.unavailable);
  EXPECT_EQ(outcome.result, std::string("read: ") + errors::kPermissionDenied);
  fs::permissions(pc.dir / "drop", fs::perms::owner_all);
  EXPECT_EQ(pc.dir.read("drop"), (std::vector<uint8_t>{1, 2}));
}

TEST_F(Files, OpenAndReadsLeaveTheFileAsItWas) {
  const std::vector<uint8_t> bytes = patternBytes(100);
  pc.dir.write("keep.bin", bytes);
  const fs::path path = pc.dir / "keep.bin";
  const auto written_at = fs::last_write_time(path);
  openBinaryFile("keep.bin", 1);
  std::string s(150, ' ');
  readFromFile(1, s);
  seekFile(1, 1000);
  readFromFile(1, s);
  closeFile(1);
  openBinaryFile("keep.bin", 2);
  closeAllFiles();
  EXPECT_EQ(pc.dir.read("keep.bin"), bytes);
  EXPECT_EQ(fs::last_write_time(path), written_at);
}

TEST_F(Files, OpenIsTracedUnderTheProgramsName) {
  openWith("vok^49.gif", {'G', 'I', 'F'}, 1);
  const auto opens = pc.trace.only("open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].text, "vok^49.gif");
  EXPECT_EQ(opens[0].number, 1);
  EXPECT_EQ(readString(1, 3), "GIF");
}

TEST_F(Files, NextFreeFileNumberIsTheSmallestUnused) {
  EXPECT_EQ(nextFreeFileNumber(), 1);
  for (const int16_t n : {int16_t{1}, int16_t{2}, int16_t{4}}) {
    openBinaryFile("f" + std::to_string(n), n);
  }
  EXPECT_EQ(nextFreeFileNumber(), 3);
  closeFile(2);
  EXPECT_EQ(nextFreeFileNumber(), 2);
  for (int16_t n = 1; n <= 255; ++n) {
    if (nextFreeFileNumber() == n) openBinaryFile("shared", n);
  }
  EXPECT_EQ(raisedError([] { nextFreeFileNumber(); }), errors::kTooManyFiles);
}

TEST_F(Files, ClosedNumberCanBeOpenedAgainOnAnotherFile) {
  openWith("one", {1, 1});
  int16_t word = 0;
  readFromFile(1, word);
  closeFile(1);
  EXPECT_EQ(raisedError([&] { readFromFile(1, word); }), errors::kBadFileNameOrNumber);
  closeFile(1);
  openWith("two", {2, 2});
  EXPECT_EQ(filePosition(1), 0);
  readFromFile(1, word);
  EXPECT_EQ(word, 0x0202);
}

TEST_F(Files, EndProgramClosesEveryFile) {
  pc.run([] {
    openBinaryFile("a", 1);
    openBinaryFile("b", 9);
    endProgram();
  });
  EXPECT_EQ(nextFreeFileNumber(), 1);
  EXPECT_EQ(raisedError([] { filePosition(9); }), errors::kBadFileNameOrNumber);
}

TEST_F(Files, ANewMachineStartsWithNoFileOpen) {
  openBinaryFile("left-open", 1);
  pc.build();
  EXPECT_EQ(nextFreeFileNumber(), 1);
  openBinaryFile("left-open", 1);
}

TEST_F(Files, ReadsChargeTheCallAndTheBytesFound) {
  openWith("cost", {1, 2, 3, 4, 5, 6});
  const machine::Costs& costs = pc.pc().costs();
  struct Case {
    int32_t seek_to;
    machine::Nanoseconds bytes_found;
  };
  for (const Case c : {Case{1, 4}, Case{5, 2}, Case{50, 0}}) {
    seekFile(1, c.seek_to);
    const machine::Nanoseconds before = pc.pc().now();
    int32_t value = 0;
    readFromFile(1, value);
    EXPECT_EQ(pc.pc().now() - before, costs.file_call_ns + c.bytes_found * costs.file_byte_ns)
        << "from " << c.seek_to;
  }
  const machine::Nanoseconds before = pc.pc().now();
  openBinaryFile("cost", 2);
  EXPECT_EQ(pc.pc().now() - before, costs.file_call_ns);
}

// Seeks and reads of every width through `fileNumber`, each with the value,
// the position after it and the time it took.
std::vector<int64_t> readingsOf(int16_t fileNumber) {
  std::vector<int64_t> log;
  for (const int32_t seek_to : {1, 3, 7, 8, 9, 40, 2}) {
    seekFile(fileNumber, seek_to);
    int16_t word = 0;
    int32_t dword = 0;
    std::string text(5, ' ');
    const machine::Nanoseconds before = pc().now();
    readFromFile(fileNumber, word);
    readFromFile(fileNumber, dword);
    readFromFile(fileNumber, text);
    log.insert(log.end(), {word, dword, filePosition(fileNumber), pc().now() - before});
    log.insert(log.end(), text.begin(), text.end());
  }
  return log;
}

TEST(FilesInMemory, ReadAsTheSameFileOnTheHostReads) {
  const std::vector<uint8_t> bytes = patternBytes(10);
  test::TestPc on_disk;
  on_disk.dir.write("data.bin", bytes);
  std::vector<int64_t> from_disk;
  on_disk.run([&] {
    openBinaryFile("data.bin", 3);
    from_disk = readingsOf(3);
  });

  test::TestPc in_memory;
  in_memory.config.memory_directory = std::make_shared<machine::MemoryDirectory>();
  in_memory.config.memory_directory->put("data.bin", bytes.data(), bytes.size());
  std::vector<int64_t> from_memory;
  in_memory.run([&] {
    openBinaryFile("data.bin", 3);
    from_memory = readingsOf(3);
  });
  EXPECT_EQ(from_memory, from_disk);
  EXPECT_EQ(in_memory.trace.only("open").size(), 1u);
}

TEST(FilesInMemory, TheHostDirectoryIsNeitherReadNorChanged) {
  test::TestPc pc;
  pc.dir.write("on-disk.bin", std::vector<uint8_t>{1, 2, 3, 4});
  auto directory = std::make_shared<machine::MemoryDirectory>();
  pc.config.memory_directory = directory;
  int32_t value = -1;
  pc.run([&] {
    openBinaryFile("on-disk.bin", 1);  // not there: created empty, in memory
    readFromFile(1, value);
  });
  EXPECT_EQ(value, 0);
  ASSERT_NE(directory->find("on-disk.bin"), nullptr);
  EXPECT_TRUE(directory->find("on-disk.bin")->empty());
  EXPECT_EQ(pc.dir.read("on-disk.bin"), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::distance(fs::directory_iterator(pc.dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace morvo::platform
