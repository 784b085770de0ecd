#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace morvo::host {

// Writes DIR/frames/TTTTTTTT.png for every picture that differs from the
// one written before, and DIR/audio.wav with the bytes the card played.
class CaptureRecorder {
 public:
  explicit CaptureRecorder(std::filesystem::path directory);
  ~CaptureRecorder();
  CaptureRecorder(const CaptureRecorder&) = delete;
  CaptureRecorder& operator=(const CaptureRecorder&) = delete;

  // False when the directory could not be made.
  bool ready() const { return ready_; }
  // The picture as it stands now; written only when it changed.
  void frame(const machine::Machine& machine);
  void audio(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels);
  // Completes audio.wav's header.
  void finish();

 private:
  void writeWavHeader();

  std::filesystem::path directory_;
  bool ready_ = false;
  uint64_t last_generation_ = UINT64_MAX;
  std::vector<uint8_t> last_rgb_;
  int last_width_ = 0;
  int last_height_ = 0;
  int64_t last_ms_ = -1;
  int same_ms_count_ = 0;
  std::vector<uint8_t> rgb_;
  std::FILE* wav_ = nullptr;
  uint32_t wav_rate_hz_ = 0;
  int wav_channels_ = 0;
  uint64_t wav_bytes_ = 0;
};

}  // namespace morvo::host
