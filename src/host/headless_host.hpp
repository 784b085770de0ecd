#pragma once

#include "host/capture_recorder.hpp"
#include "machine/frontend.hpp"

namespace morvo::host {

// No window and no audio device: emulated time runs free, and what the PC
// shows and plays goes to the capture, if there is one.
class HeadlessHost : public machine::Frontend {
 public:
  explicit HeadlessHost(CaptureRecorder* capture) : capture_(capture) {}

  void refresh(machine::Machine& machine) override;
  void beforeModeChange(machine::Machine& machine) override;
  void beforeEnd(machine::Machine& machine) override;
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

 private:
  CaptureRecorder* capture_ = nullptr;
};

}  // namespace morvo::host
