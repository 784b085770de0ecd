#include "host/capture_recorder.hpp"

#include <algorithm>

#include "host/wav_file.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

CaptureRecorder::CaptureRecorder(CaptureDirectory directory, machine::Frontend& inner)
    : FrontendWrapper(inner), directory_(std::move(directory)) {}

CaptureRecorder::~CaptureRecorder() {
  finish();
}

void CaptureRecorder::refresh(machine::Machine& machine) {
  frame(machine);
  FrontendWrapper::refresh(machine);
}

void CaptureRecorder::beforeModeChange(machine::Machine& machine) {
  frame(machine);
  FrontendWrapper::beforeModeChange(machine);
}

void CaptureRecorder::beforeEnd(machine::Machine& machine) {
  frame(machine);
  FrontendWrapper::beforeEnd(machine);
}

void CaptureRecorder::audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count,
                            uint32_t rate_hz, int channels) {
  writeAudio(bytes, count, rate_hz, channels);
  FrontendWrapper::audio(machine, bytes, count, rate_hz, channels);
}

bool CaptureRecorder::failed() {
  return checkFrames();
}

bool CaptureRecorder::checkFrames() {
  if (failed_) return true;
  if (const std::optional<FrameWriter::Failure> failure = frames_.failure()) {
    fail(failure->file, failure->reason);
  }
  return failed_;
}

void CaptureRecorder::frame(const machine::Machine& machine) {
  if (checkFrames() || !picture_.update(machine.vga())) return;
  const int width = picture_.width();
  const int height = picture_.height();
  if (width == last_width_ && height == last_height_ && picture_.rgb() == last_rgb_) return;
  const int64_t ms = machine.now() / 1'000'000;
  same_ms_count_ = ms == last_ms_ ? same_ms_count_ + 1 : 0;
  last_ms_ = ms;
  char name[32];
  if (same_ms_count_ == 0) {
    std::snprintf(name, sizeof name, "%08lld.png", static_cast<long long>(ms));
  } else {
    std::snprintf(name, sizeof name, "%08lld-%d.png", static_cast<long long>(ms), same_ms_count_);
  }
  last_rgb_ = picture_.rgb();
  frames_.write(directory_.frames() / name,
                std::make_shared<const IndexedPicture>(
                    IndexedPicture{picture_.indices(), picture_.colours(), width, height}));
  last_width_ = width;
  last_height_ = height;
}

void CaptureRecorder::writeAudio(const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
                                 int channels) {
  if (checkFrames() || count == 0) return;
  if (!wav_.isOpen()) {
    if (!wav_.open(directory_.audio())) {
      fail(wav_.path(), wav_.failure());
      return;
    }
    wav_rate_hz_ = rate_hz;
    wav_channels_ = channels;
    const auto h = wavHeader({wav_rate_hz_, wav_channels_}, 0);
    if (!wav_.write(h.data(), h.size())) {
      fail(wav_.path(), wav_.failure());
      return;
    }
  }
  if (!wav_.write(bytes, count)) {
    fail(wav_.path(), wav_.failure());
    return;
  }
  wav_bytes_ += count;
}

void CaptureRecorder::sync() {
  frames_.drain();
  if (checkFrames() || !wav_.isOpen()) return;
  const auto h = wavHeader({wav_rate_hz_, wav_channels_}, static_cast<uint32_t>(wav_bytes_));
  if (!wav_.writeAt(0, h.data(), h.size())) fail(wav_.path(), wav_.failure());
}

void CaptureRecorder::fail(const std::filesystem::path& file, const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  reportOutputFailure("capture", file, reason);
  closeWav();
}

void CaptureRecorder::closeWav() {
  if (!wav_.isOpen()) return;
  // What reached the file stays a WAV file: its header counts the samples
  // that were written, even when the capture stopped at a failure.
  wav_bytes_ = std::max<uint64_t>(wav_.written(), kWavHeaderBytes) - kWavHeaderBytes;
  const auto h = wavHeader({wav_rate_hz_, wav_channels_}, static_cast<uint32_t>(wav_bytes_));
  wav_.writeAt(0, h.data(), h.size());
  // An odd-sized data chunk is padded to keep the RIFF structure valid.
  if (wav_bytes_ % 2) wav_.write("", 1);
  wav_.close();
}

void CaptureRecorder::finish() {
  frames_.drain();
  if (checkFrames() || !wav_.isOpen()) return;
  if (!wav_.flush()) {
    fail(wav_.path(), wav_.failure());
    return;
  }
  closeWav();
  if (wav_.failed()) fail(wav_.path(), wav_.failure());
}

}  // namespace morvo::host
