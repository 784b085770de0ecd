#include "host/cli/whole_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace morvo::host {
namespace {

std::size_t entriesIn(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWhole) {
  test::ScratchDirectory dir;
  std::string error;
  ASSERT_TRUE(replaceFile(dir / "out.gif", {1, 2, 3}, error)) << error;
  EXPECT_EQ(dir.read("out.gif"), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(replaceFile(dir / "out.gif", {9}, error)) << error;
  EXPECT_EQ(dir.read("out.gif"), (std::vector<uint8_t>{9}));
  EXPECT_EQ(entriesIn(dir.path()), 1u) << "no part file stays behind";
}

TEST(ReplaceFile, AFileThatOthersReadStaysItselfUntilTheNewOneIsWhole) {
  // A hard link sees the old bytes: the new file takes the name, the old
  // one is never written into.
  test::ScratchDirectory dir;
  dir.write("out.wav", std::string("old"));
  ASSERT_EQ(::link((dir / "out.wav").c_str(), (dir / "seen.wav").c_str()), 0);
  std::string error;
  ASSERT_TRUE(replaceFile(dir / "out.wav", {'n', 'e', 'w'}, error)) << error;
  EXPECT_EQ(dir.read("out.wav"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(dir.read("seen.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(ReplaceFile, FailsWithTheReasonAndLeavesNothingBehind) {
  test::ScratchDirectory dir;
  std::filesystem::create_directories(dir / "taken" / "inside");
  std::string error;
  EXPECT_FALSE(replaceFile(dir / "missing" / "out.gif", {1}, error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(replaceFile(dir / "taken", {1}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "inside"));
  EXPECT_EQ(entriesIn(dir.path()), 1u) << "no part file stays behind";
}

}  // namespace
}  // namespace morvo::host
