#include "host/record/recording_sink.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "machine/machine.hpp"

namespace morvo::host::record {

RecordingSink::RecordingSink(std::unique_ptr<VideoFile> writer,
                             std::unique_ptr<RecordingTarget> target, RecordRun run,
                             machine::Frontend& inner)
    : RecordingFrontend(inner),
      writer_(std::move(writer)),
      target_(std::move(target)),
      run_(std::move(run)),
      progress_in_place_(isatty(STDERR_FILENO) != 0) {}

RecordingSink::~RecordingSink() {
  try {
    finish(last_seen_ns_, platform::EndReason::failure);
  } catch (const std::bad_alloc&) {
    target_->discard();
  }
}

void RecordingSink::refresh(machine::Machine& machine) {
  observe(machine);
  RecordingFrontend::refresh(machine);
}

void RecordingSink::beforeModeChange(machine::Machine& machine) {
  observe(machine);
  before_mode_change_ = shown_;
  mode_changing_ = true;
  RecordingFrontend::beforeModeChange(machine);
}

void RecordingSink::beforeEnd(machine::Machine& machine) {
  observe(machine);
  RecordingFrontend::beforeEnd(machine);
}

void RecordingSink::audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count,
                          uint32_t rate_hz, int channels) {
  if (!failed_ && !finished_) {
    if (!timeline_) startSound(rate_hz, channels);
    if (timeline_) {
      timeline_->add(bytes, count, rate_hz, channels, machine.now() - run_.start_ns);
      writeSound();
    }
  }
  RecordingFrontend::audio(machine, bytes, count, rate_hz, channels);
}

machine::Nanoseconds RecordingSink::frameTime(int64_t frame) const {
  return frame * machine::kNanosecondsPerSecond / run_.settings.fps;
}

void RecordingSink::observe(const machine::Machine& machine) {
  if (failed_ || finished_) return;
  const machine::Nanoseconds now_ns = machine.now() - run_.start_ns;
  last_seen_ns_ = machine.now();
  const bool changed = picture_.update(machine.vga()) &&
                       (picture_.rgb() != shown_.rgb || picture_.width() != shown_.width);
  if (seen_ && (changed || !fresh_mode_screen_)) writeFramesBefore(now_ns);
  fresh_mode_screen_ = mode_changing_ || (fresh_mode_screen_ && !changed);
  mode_changing_ = false;
  if (changed) {
    shown_ = {picture_.rgb(), picture_.width(), picture_.height()};
    changed_ = true;
  }
  seen_ = true;
  if (!timeline_ && now_ns >= kLongestSoundWait_ns) startSound(kQuietRate_hz, 1);
  if (timeline_) {
    timeline_->fillUntil(now_ns - kSettle_ns);
    writeSound();
  }
  showProgress(now_ns);
}

void RecordingSink::writeFramesBefore(machine::Nanoseconds t_ns) {
  while (!failed_ && frameTime(frames_written_) < t_ns) {
    check(writer_->addVideoFrame(shown_.rgb.data(), shown_.width, shown_.height, !changed_));
    changed_ = false;
    ++frames_written_;
  }
}

void RecordingSink::startSound(uint32_t rate_hz, int channels) {
  check(writer_->startAudio(rate_hz, channels));
  if (!failed_) timeline_.emplace(rate_hz, channels);
}

void RecordingSink::writeSound() {
  const std::vector<uint8_t> bytes = timeline_->take();
  if (!bytes.empty()) check(writer_->addAudio(bytes.data(), bytes.size()));
}

void RecordingSink::showProgress(machine::Nanoseconds now_ns) {
  const int64_t done_s = now_ns / machine::kNanosecondsPerSecond;
  if (!run_.show_progress || done_s == progress_s_) return;
  // A terminal sees one line that counts up; a log gets a whole line now and
  // then instead of a flood of carriage returns.
  if (!progress_in_place_ && done_s % kLoggedProgressEvery_s != 0) return;
  progress_s_ = done_s;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%lld s of about %.0f s",
                                   static_cast<long long>(done_s), run_.expected_s);
  if (!progress_in_place_) {
    std::fprintf(stderr, "morvo: recording %s: %s\n", run_.settings.file.c_str(), line);
    return;
  }
  progress_width_ = static_cast<std::size_t>(length) + run_.settings.file.size() + 19;
  std::fprintf(stderr, "\rmorvo: recording %s: %s", run_.settings.file.c_str(), line);
  std::fflush(stderr);
}

void RecordingSink::check(bool ok) {
  if (ok || failed_) return;
  failed_ = true;
  fail(writer_->error());
}

void RecordingSink::fail(const std::string& reason) {
  std::fprintf(stderr, "%smorvo: --record: %s: %s; the recording stops%s\n",
               progress_width_ ? "\n" : "", run_.settings.file.c_str(), reason.c_str(),
               target_->partial() ? ", its file removed" : "");
  progress_width_ = 0;
  target_->discard();
}

bool RecordingSink::finish(machine::Nanoseconds run_end_ns, platform::EndReason reason) {
  if (finished_) return !failed_;
  machine::Nanoseconds end_ns = run_end_ns - run_.start_ns;
  if (!failed_) {
    seen_ = true;
    // A run that ends at the end of its input ends as soon as its last
    // picture is drawn: the video holds it a while, so that it can be
    // seen. A program that leaves its mode on the way out empties the
    // screen; the picture held is the one before.
    if (reason == platform::EndReason::eof) {
      if (fresh_mode_screen_) {
        shown_ = before_mode_change_;
        changed_ = true;
      }
      end_ns +=
          static_cast<machine::Nanoseconds>(run_.settings.tail_s * machine::kNanosecondsPerSecond);
    }
    writeFramesBefore(end_ns);
    // A run that ended at once still shows its one picture.
    if (frames_written_ == 0) writeFramesBefore(1);
    if (!timeline_) startSound(kQuietRate_hz, 1);
    if (timeline_) {
      timeline_->fillUntil(frameTime(frames_written_));
      writeSound();
    }
    if (!failed_) check(writer_->finish());
  }
  finished_ = true;
  if (failed_) return false;
  std::string error;
  if (!target_->complete(error)) {
    failed_ = true;
    fail(error);
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(run_.settings.file, ec);
  std::string line = "morvo: recorded " + run_.settings.file + ": ";
  char detail[64];
  std::snprintf(detail, sizeof detail, "%.2f s, %.1f MB",
                machine::toSeconds(frameTime(frames_written_)),
                ec ? 0.0 : static_cast<double>(size) / 1e6);
  line += detail;
  if (line.size() < progress_width_) line.resize(progress_width_, ' ');
  std::fprintf(stderr, "%s%s\n", progress_width_ ? "\r" : "", line.c_str());
  return true;
}

}  // namespace morvo::host::record
