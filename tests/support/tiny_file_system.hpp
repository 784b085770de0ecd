#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace morvo::test {

// A tmpfs of 300 KB mounted at `at` for as long as the object lives, where
// the test may mount one: the outputs written there run out of room.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    if (mount("morvo-test", at.c_str(), "tmpfs", 0, "size=300k") == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~TinyFileSystem() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace morvo::test
