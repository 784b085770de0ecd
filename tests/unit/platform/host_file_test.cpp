#include "platform/host_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/program.hpp"

namespace morvo::platform {
namespace {

// The host's reasons for refusing an open, as the program's messages. Most
// cannot be provoked in a test directory (a full disk, the process out of
// descriptors), so the mapping is checked on its own.
TEST(HostFile, RefusalMessagesByHostError) {
  struct Case {
    int error_number;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, errors::kPathNotFound},
      {ENOTDIR, errors::kPathNotFound},
      {EACCES, errors::kPermissionDenied},
      {EPERM, errors::kPermissionDenied},
      {EROFS, errors::kPermissionDenied},
      {ETXTBSY, errors::kPermissionDenied},
      {EBUSY, errors::kPermissionDenied},
      {EAGAIN, errors::kPermissionDenied},
      {ENOSPC, errors::kTooManyFiles},
      {EDQUOT, errors::kTooManyFiles},
      {EMLINK, errors::kTooManyFiles},
      {EMFILE, errors::kTooManyFiles},
      {ENFILE, errors::kTooManyFiles},
      {EISDIR, errors::kPathFileAccessError},
      {ENAMETOOLONG, errors::kPathFileAccessError},
      {ELOOP, errors::kPathFileAccessError},
      {EIO, errors::kPathFileAccessError},
      {0, errors::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(openRefusalMessage(c.error_number)), c.message) << c.error_number;
  }
}

// Creating a missing file: a directory that takes no new file has no room
// for more files; the other reasons read as for any open.
TEST(HostFile, CreationRefusalMessagesByHostError) {
  struct Case {
    int error_number;
    const char* message;
  };
  const Case cases[] = {
      {EACCES, errors::kTooManyFiles},     {EPERM, errors::kTooManyFiles},
      {EROFS, errors::kTooManyFiles},      {ENOSPC, errors::kTooManyFiles},
      {EDQUOT, errors::kTooManyFiles},     {EMLINK, errors::kTooManyFiles},
      {EMFILE, errors::kTooManyFiles},     {ENOENT, errors::kPathNotFound},
      {ENOTDIR, errors::kPathNotFound},    {ETXTBSY, errors::kPermissionDenied},
      {EAGAIN, errors::kPermissionDenied}, {ENAMETOOLONG, errors::kPathFileAccessError},
      {EIO, errors::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(creationRefusalMessage(c.error_number)), c.message) << c.error_number;
  }
}

}  // namespace
}  // namespace morvo::platform
