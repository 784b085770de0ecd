#include "host/outputs/capture_recorder.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/outputs/frame_name.hpp"
#include "host/outputs/wav_file.hpp"
#include "machine/machine.hpp"
#include "machine/vga.hpp"

namespace morvo::host {

namespace {

// True when two pictures show the same colour at every pixel, whatever
// their indices: a palette entry that no pixel uses, or a pixel changed to
// another index of its colour, changes nothing that is seen.
bool showsTheSame(const IndexedPicture& before, const IndexedPicture& now) {
  if (before.width != now.width || before.height != now.height) return false;
  std::array<uint32_t, 256> colour_before{};
  std::array<uint32_t, 256> colour_now{};
  bool colours_kept = true;
  for (std::size_t i = 0; i < 256; ++i) {
    const auto rgb = [&](const std::array<uint8_t, 768>& colours) {
      return uint32_t{colours[3 * i]} << 16 | uint32_t{colours[3 * i + 1]} << 8 |
             colours[3 * i + 2];
    };
    colour_before[i] = rgb(before.colours);
    colour_now[i] = rgb(now.colours);
    colours_kept = colours_kept && colour_before[i] == colour_now[i];
  }
  const auto pixels = static_cast<std::size_t>(now.width) * static_cast<std::size_t>(now.height);
  const uint8_t* a = before.indices.data();
  const uint8_t* b = now.indices.data();
  // Under the same colours only the pixels whose index changed can differ:
  // the rest of the picture is passed over a stretch at a time.
  constexpr std::size_t kStretch = 64;
  for (std::size_t at = 0; at < pixels;) {
    const std::size_t end = std::min(pixels, at + kStretch);
    if (colours_kept && std::memcmp(a + at, b + at, end - at) == 0) {
      at = end;
      continue;
    }
    for (; at < end; ++at) {
      if (colour_before[a[at]] != colour_now[b[at]]) return false;
    }
  }
  return true;
}

}  // namespace

CaptureRecorder::CaptureRecorder(CaptureDirectory directory, machine::Frontend& inner)
    : FrontendWrapper(inner), directory_(std::move(directory)) {}

CaptureRecorder::~CaptureRecorder() {
  // Without memory the capture still keeps what reached its files.
  try {
    finish();
  } catch (const std::bad_alloc&) {
    closeWav();
  }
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
  writeAudio(machine.now(), bytes, count, rate_hz, channels);
  FrontendWrapper::audio(machine, bytes, count, rate_hz, channels);
}

bool CaptureRecorder::failed() {
  return checkFrames();
}

bool CaptureRecorder::checkFrames() {
  if (failed_) return true;
  if (const std::optional<FrameWriter::Failure> failure = frames_.failure()) {
    // A worker that found no memory is the whole run's shortage, not the
    // capture's own: it ends the run as any other.
    if (failure->out_of_memory) throw std::bad_alloc();
    fail(failure->file, failure->reason);
  }
  return failed_;
}

void CaptureRecorder::frame(const machine::Machine& machine) {
  const machine::Vga& vga = machine.vga();
  if (checkFrames() || generation_ == vga.generation()) return;
  generation_ = vga.generation();
  if (!picture_) picture_ = frames_.blankPicture();
  vga.renderIndices(picture_->indices, picture_->width, picture_->height);
  picture_->colours = vga.colours();
  if (written_ && showsTheSame(*written_, *picture_)) return;
  const int64_t ms = machine.now() / 1'000'000;
  same_ms_count_ = ms == last_ms_ ? same_ms_count_ + 1 : 0;
  last_ms_ = ms;
  written_ = std::move(picture_);
  frames_.write(directory_.frames() / frameFileName(ms, same_ms_count_), written_);
}

void CaptureRecorder::writeAudio(machine::Nanoseconds at, const uint8_t* bytes, std::size_t count,
                                 uint32_t rate_hz, int channels) {
  if (checkFrames() || count == 0) return;
  if (wav_.isOpen() && (rate_hz != wav_rate_hz_ || channels != wav_channels_)) {
    // A WAV file has one format: the bytes of another go to a file of
    // their own, so that each file's header tells how to play its bytes.
    if (!completeWav()) return;
    ++wav_number_;
    std::fprintf(stderr,
                 "morvo: capture: at %.6f s the card plays %u Hz %s after %u Hz %s; its bytes "
                 "from there are in %s\n",
                 machine::toSeconds(at), rate_hz, channels == 2 ? "stereo" : "mono", wav_rate_hz_,
                 wav_channels_ == 2 ? "stereo" : "mono",
                 directory_.audio(wav_number_).filename().c_str());
  }
  if (!wav_.isOpen()) {
    wav_bytes_ = 0;
    if (!wav_.open(directory_.audio(wav_number_))) {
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
  // The header counts the pad byte of an odd-sized data chunk, so the pad
  // is put on the file first, just past the samples: the next samples
  // written take its place.
  const auto h = wavHeader({wav_rate_hz_, wav_channels_}, static_cast<uint32_t>(wav_bytes_));
  const bool padded = wav_bytes_ % 2 == 0 || wav_.writeAt(kWavHeaderBytes + wav_bytes_, "", 1);
  if (!padded || !wav_.writeAt(0, h.data(), h.size())) fail(wav_.path(), wav_.failure());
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

bool CaptureRecorder::completeWav() {
  if (!wav_.flush()) {
    fail(wav_.path(), wav_.failure());
    return false;
  }
  closeWav();
  if (wav_.failed()) {
    fail(wav_.path(), wav_.failure());
    return false;
  }
  return true;
}

void CaptureRecorder::finish() {
  frames_.drain();
  if (checkFrames() || !wav_.isOpen()) return;
  completeWav();
}

}  // namespace morvo::host
