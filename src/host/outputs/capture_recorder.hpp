#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/capture_directory.hpp"
#include "host/outputs/frame_writer.hpp"
#include "host/outputs/frontend_wrapper.hpp"
#include "host/outputs/output_file.hpp"
#include "host/outputs/png_writer.hpp"

namespace morvo::host {

// Writes DIR/frames/TTTTTTTT.png, a palette PNG, for every picture that
// differs from the one written before, and DIR/audio.wav with the bytes the
// card played (audio-2.wav, audio-3.wav... from each change of their format
// on, said in one line), in front of the frontend that shows and plays them. At the first file
// that cannot be written the capture says so once and stops, with
// audio.wav kept whole up to what was written. The frames are compressed
// and written on worker threads, in order; sync() and finish() wait for them.
class CaptureRecorder : public FrontendWrapper {
 public:
  CaptureRecorder(CaptureDirectory directory, machine::Frontend& inner);
  ~CaptureRecorder() override;
  CaptureRecorder(const CaptureRecorder&) = delete;
  CaptureRecorder& operator=(const CaptureRecorder&) = delete;

  // Writes out the frames and buffered samples and a header that counts
  // them, so that a run killed outright leaves a whole capture up to here.
  void sync();
  // Writes out the frames and completes audio.wav.
  void finish();
  // True once a file of the capture could not be written.
  bool failed();

  void refresh(machine::Machine& machine) override;
  void beforeModeChange(machine::Machine& machine) override;
  void beforeEnd(machine::Machine& machine) override;
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

 private:
  // The picture as it stands now; written only when it changed.
  void frame(const machine::Machine& machine);
  void writeAudio(machine::Nanoseconds at, const uint8_t* bytes, std::size_t count,
                  uint32_t rate_hz, int channels);
  // The capture stops at its first failure, keeping what audio.wav holds.
  void fail(const std::filesystem::path& file, const std::string& reason);
  // Takes up a failure of the frames' writer; true once the capture failed.
  bool checkFrames();
  void closeWav();
  // Writes out and closes the WAV file being written; false once the
  // capture failed.
  bool completeWav();

  CaptureDirectory directory_;
  bool failed_ = false;
  // The VGA's generation at the last look: an unchanged one shows the
  // picture looked at then.
  std::optional<uint64_t> generation_;
  // The picture as it stands, held here alone; handed over whole when it
  // is written, so that the writer needs no copy of it.
  std::shared_ptr<IndexedPicture> picture_;
  // The picture written last, which the writer may still be reading: a
  // frame is written when the colours shown changed.
  std::shared_ptr<const IndexedPicture> written_;
  int64_t last_ms_ = -1;
  int same_ms_count_ = 0;
  OutputFile wav_;
  // audio.wav is 1; each change of the card's format starts the next file.
  int wav_number_ = 1;
  uint32_t wav_rate_hz_ = 0;
  int wav_channels_ = 0;
  uint64_t wav_bytes_ = 0;
  // Last, so that it is gone, with every frame written, before the rest.
  FrameWriter frames_;
};

}  // namespace morvo::host
