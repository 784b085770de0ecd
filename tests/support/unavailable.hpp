#pragma once

// For a test that needs a tool or a facility of the system that is missing
// (ImageMagick, sox, espeak-ng, Xvfb, xdotool, a mountable tmpfs, a user
// that file permissions bind): on a developer's machine the test is skipped
// with the reason; under CI (CI=true), where scripts/install-deps.sh test
// installs every one, it fails, so that a broken set-up cannot pass as
// skipped tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace morvo::test {

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace morvo::test

// Ends the test at once, as GTEST_SKIP and FAIL do.
#define MORVO_UNAVAILABLE(reason)                                           \
  do {                                                                      \
    if (::morvo::test::underCi()) {                                         \
      FAIL() << "missing under CI, where it must be installed: " << reason; \
    } else {                                                                \
      GTEST_SKIP() << reason;                                               \
    }                                                                       \
  } while (false)
