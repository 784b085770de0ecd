#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/e2e.hpp"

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
  // The server's process, -1 when none.
  pid_t pid() const { return pid_; }
  // Ends the server now, as a display that goes away under its clients.
  void stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_not_;
};

// A connection of the test's own to an XServer, as the person at that
// display and their window manager would act on a program's window: it
// finds the window, reads its pixels, types on it through xdotool, asks it
// to close as a close button does, and serves its requests for full screen
// as a window manager does, where Xvfb has none.
class XClient {
 public:
  // An X window's id; 0 for none.
  using WindowId = unsigned long;

  explicit XClient(const XServer& server);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool connected() const;
  // Why xdotool cannot be run here; empty when it can.
  static std::string withoutXdotool();

  // The top-level window named `name`, or 0.
  WindowId windowNamed(const std::string& name);
  // The window's pixels as RGB, at its size; empty when it cannot be read.
  Image image(WindowId window);
  // Runs xdotool with `arguments` (shell words) on this display; true when
  // it succeeded.
  bool xdotool(const std::string& arguments) const;
  // What a window manager sends when the window's close button is clicked.
  void askToClose(WindowId window);
  // Serves the requests for full screen that `window` sent since the last
  // call, as a window manager does: the window covers the whole screen,
  // and gets back its place and size when it leaves full screen. Returns
  // how many requests were served in all.
  int serveFullscreenRequests(WindowId window);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string display_name_;
};

}  // namespace morvo::test
