#include "support/x_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace morvo::test {

namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";

}  // namespace

XServer::XServer(int width, int height) {
  if (access(kServer, X_OK) != 0) {
    why_not_ = std::string(kServer) + " is not installed";
    return;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    why_not_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<std::string> args = {
        kServer,     "-displayfd", std::to_string(ready[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kServer, argv.data());
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    why_not_ = std::string(kServer) + " did not start";
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  stop();
}

void XServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace morvo::test
