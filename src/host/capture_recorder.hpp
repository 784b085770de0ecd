#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/frontend_wrapper.hpp"
#include "host/screen_picture.hpp"

namespace morvo::host {

// Writes DIR/frames/TTTTTTTT.png for every picture that differs from the
// one written before, and DIR/audio.wav with the bytes the card played,
// in front of the frontend that shows and plays them.
class CaptureRecorder : public FrontendWrapper {
 public:
  CaptureRecorder(std::filesystem::path directory, machine::Frontend& inner);
  ~CaptureRecorder() override;
  CaptureRecorder(const CaptureRecorder&) = delete;
  CaptureRecorder& operator=(const CaptureRecorder&) = delete;

  // Makes DIR/frames; false when it cannot be made.
  static bool makeDirectory(const std::filesystem::path& directory);

  // False when the directory could not be made.
  bool ready() const { return ready_; }
  // Completes audio.wav's header.
  void finish();

  void refresh(machine::Machine& machine) override;
  void beforeModeChange(machine::Machine& machine) override;
  void beforeEnd(machine::Machine& machine) override;
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

 private:
  // The picture as it stands now; written only when it changed.
  void frame(const machine::Machine& machine);
  void writeAudio(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels);
  void writeWavHeader();

  std::filesystem::path directory_;
  bool ready_ = false;
  ScreenPicture picture_;
  std::vector<uint8_t> last_rgb_;
  int last_width_ = 0;
  int last_height_ = 0;
  int64_t last_ms_ = -1;
  int same_ms_count_ = 0;
  std::FILE* wav_ = nullptr;
  uint32_t wav_rate_hz_ = 0;
  int wav_channels_ = 0;
  uint64_t wav_bytes_ = 0;
};

}  // namespace morvo::host
