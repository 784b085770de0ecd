#pragma once

#include <sys/types.h>

#include <string>

namespace morvo::test {

// An X server of a test's own (Xvfb), with one screen of the given size,
// ended with the object. The server says its display number once it takes
// clients, so nothing waits on the clock.
class XServer {
 public:
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return !display_.empty(); }
  // ":N" while running; else empty, and whyNot() says why.
  const std::string& display() const { return display_; }
  const std::string& whyNot() const { return why_not_; }
  // Ends the server now, as a display that goes away under its clients.
  void stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_not_;
};

}  // namespace morvo::test
