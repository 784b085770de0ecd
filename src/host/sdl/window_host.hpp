#pragma once

#include <memory>
#include <string>

#include "host/live/live_host.hpp"

namespace morvo::host {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // window size as a multiple of 640x480; 0: the largest that fits
};

// The emulated PC in a real window with real sound and a real keyboard. It
// keeps emulated time in step with the wall clock by sleeping when the PC is
// ahead, and draws only when the picture changed. The window's own keys
// pause, step, seek, mute and quit the run.
class WindowHost : public LiveHost {
 public:
  explicit WindowHost(WindowOptions options);
  ~WindowHost() override;

  // False (with the reason in `error`) when no window can be opened.
  bool open(std::string& error);

  // Runs the session to its end in the window.
  void run(Session& session) override;
  void showEndMessage(const std::string& message) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvo::host
