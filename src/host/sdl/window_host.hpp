#pragma once

#include <memory>
#include <string>

#include "machine/frontend.hpp"

namespace morvo::host {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // window size as a multiple of 640x480; 0: the largest that fits
};

// The emulated PC in a real window with real sound and a real keyboard. It
// keeps emulated time in step with the wall clock by sleeping when the PC is
// ahead, and draws only when the picture changed.
class WindowHost : public machine::Frontend {
 public:
  explicit WindowHost(WindowOptions options);
  ~WindowHost() override;

  // False (with the reason in `error`) when no window can be opened.
  bool open(std::string& error);

  // Once closed, the window is gone: later calls do nothing.
  void refresh(machine::Machine& machine) override;
  bool personAtKeyboard() const override { return true; }
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvo::host
