#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace morvo::test {

// A call run in a child process, so that what the child changes about
// itself (its user, its mounts) never reaches the tests that follow.
struct ChildOutcome {
  std::string result;       // what the call returned
  std::string unavailable;  // why the child could not be set up; empty when it was
};

// Runs `set_up`, then `call` in a child process. `set_up` returns an empty
// string when it succeeded, else why it could not.
ChildOutcome runInChild(const std::function<std::string()>& set_up,
                        const std::function<std::string()>& call);

// Set-ups for runInChild.
// Root becomes nobody, whom file permissions bind; another user stays.
std::string becomeUnprivileged();
// Mounts a fresh tmpfs at `at` with `options`, read-only when asked, in a
// mount namespace of the child's own.
std::string mountTmpfs(const std::filesystem::path& at, const std::string& options, bool read_only);

}  // namespace morvo::test
