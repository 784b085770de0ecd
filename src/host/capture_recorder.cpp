#include "host/capture_recorder.hpp"

#include "host/png_writer.hpp"
#include "host/wav_file.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

CaptureRecorder::CaptureRecorder(std::filesystem::path directory, machine::Frontend& inner)
    : FrontendWrapper(inner), directory_(std::move(directory)), ready_(makeDirectory(directory_)) {}

bool CaptureRecorder::makeDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  std::filesystem::create_directories(directory / "frames", ec);
  return !ec && std::filesystem::is_directory(directory / "frames", ec);
}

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

void CaptureRecorder::frame(const machine::Machine& machine) {
  if (!ready_ || !picture_.update(machine.vga())) return;
  const std::vector<uint8_t>& rgb = picture_.rgb();
  const int width = picture_.width();
  const int height = picture_.height();
  if (width == last_width_ && height == last_height_ && rgb == last_rgb_) return;
  const int64_t ms = machine.now() / 1'000'000;
  same_ms_count_ = ms == last_ms_ ? same_ms_count_ + 1 : 0;
  last_ms_ = ms;
  char name[32];
  if (same_ms_count_ == 0) {
    std::snprintf(name, sizeof name, "%08lld.png", static_cast<long long>(ms));
  } else {
    std::snprintf(name, sizeof name, "%08lld-%d.png", static_cast<long long>(ms), same_ms_count_);
  }
  writePng(directory_ / "frames" / name, rgb, width, height);
  last_rgb_ = rgb;
  last_width_ = width;
  last_height_ = height;
}

void CaptureRecorder::writeAudio(const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
                                 int channels) {
  if (!ready_ || count == 0) return;
  if (!wav_) {
    wav_ = std::fopen((directory_ / "audio.wav").c_str(), "wb");
    if (!wav_) return;
    wav_rate_hz_ = rate_hz;
    wav_channels_ = channels;
    writeWavHeader();
  }
  std::fwrite(bytes, 1, count, wav_);
  wav_bytes_ += count;
}

void CaptureRecorder::writeWavHeader() {
  const auto h = wavHeader({wav_rate_hz_, wav_channels_}, static_cast<uint32_t>(wav_bytes_));
  std::fseek(wav_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), wav_);
  std::fseek(wav_, 0, SEEK_END);
}

void CaptureRecorder::finish() {
  if (!wav_) return;
  writeWavHeader();
  // An odd-sized data chunk is padded to keep the RIFF structure valid.
  if (wav_bytes_ % 2) std::fputc(0, wav_);
  std::fclose(wav_);
  wav_ = nullptr;
}

}  // namespace morvo::host
