#include "support/child_process.hpp"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>

namespace morvo::test {

namespace {

void writeAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

std::string readAll(int descriptor) {
  std::string bytes;
  char chunk[256];
  for (;;) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string failed(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// A user other than root may still own a mount namespace inside a user
// namespace of its own, as root of it.
std::string enterMountNamespace() {
  if (::geteuid() == 0) return ::unshare(CLONE_NEWNS) == 0 ? "" : failed("unshare");
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("unshare");
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return "";
}

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& set_up,
                        const std::function<std::string()>& call) {
  int channel[2];
  if (::pipe(channel) != 0) return {"", failed("pipe")};
  const pid_t child = ::fork();
  if (child < 0) return {"", failed("fork")};
  if (child == 0) {
    ::close(channel[0]);
    // Nothing may leave the child but its answer: not even an exception
    // back into the test runner.
    try {
      const std::string reason = set_up();
      writeAll(channel[1], reason.empty() ? "R" + call() : "U" + reason);
    } catch (const std::exception& error) {
      writeAll(channel[1], std::string("Rthrew: ") + error.what());
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  const std::string answer = readAll(channel[0]);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (answer.empty()) return {"the child ended without an answer", ""};
  if (answer[0] == 'U') return {"", answer.substr(1)};
  return {answer.substr(1), ""};
}

std::string becomeUnprivileged() {
  if (::geteuid() != 0) return "";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return "no user nobody";
  if (::setgroups(0, nullptr) != 0) return failed("setgroups");
  if (::setgid(nobody->pw_gid) != 0) return failed("setgid");
  if (::setuid(nobody->pw_uid) != 0) return failed("setuid");
  return "";
}

std::string mountTmpfs(const std::filesystem::path& at, const std::string& options,
                       bool read_only) {
  if (std::string reason = enterMountNamespace(); !reason.empty()) return reason;
  // Private, so that the mount stays in this namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("mount");
  const unsigned long flags = read_only ? MS_RDONLY : 0;
  if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    return failed("mount tmpfs");
  }
  return "";
}

}  // namespace morvo::test
