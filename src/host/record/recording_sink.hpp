#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/outputs/recording.hpp"
#include "host/outputs/screen_picture.hpp"
#include "host/record/audio_timeline.hpp"
#include "host/record/media_writer.hpp"
#include "host/record/nearest_scaler.hpp"
#include "host/record/recording_target.hpp"

namespace morvo::host::record {

// Writes the run as a video at a constant frame rate on emulated time: each
// frame is the screen as it stood at the frame's instant, scaled to the one
// frame size, and the sound is the card's bytes at the times it played them,
// silence where it was idle.
class RecordingSink : public RecordingFrontend {
 public:
  // The card's format taken when it never plays.
  static constexpr uint32_t kQuietRate_hz = 22050;
  // How long the picture waits for the card's first sound before the file
  // settles for the quiet format.
  static constexpr machine::Nanoseconds kLongestSoundWait_ns = 60'000'000'000;
  // Sound is laid as silence this long after the card went quiet: the card
  // reports what it played in batches, a batch once it has played it.
  static constexpr machine::Nanoseconds kSettle_ns = 250'000'000;

  RecordingSink(std::unique_ptr<MediaWriter> writer, std::unique_ptr<RecordingTarget> target,
                RecordRun run, machine::Frontend& inner);
  // A recording the run did not finish (it ran out of memory) is finished
  // up to the last time it saw, as far as it can be.
  ~RecordingSink() override;
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void refresh(machine::Machine& machine) override;
  void beforeModeChange(machine::Machine& machine) override;
  void beforeEnd(machine::Machine& machine) override;
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;
  bool finish(machine::Nanoseconds end_ns) override;

 private:
  // The screen as it stands at the machine's time: the frames before that
  // instant show the picture seen before.
  void observe(const machine::Machine& machine);
  void writeFramesBefore(machine::Nanoseconds t_ns);
  machine::Nanoseconds frameTime(int64_t frame) const;
  void startSound(uint32_t rate_hz, int channels);
  void writeSound();
  void showProgress(machine::Nanoseconds now_ns);
  // Stops the recording with one line on standard error when `ok` is false.
  void check(bool ok);
  // Says why the recording stops, and removes its file where it has a
  // name of its own.
  void fail(const std::string& reason);

  std::unique_ptr<MediaWriter> writer_;
  std::unique_ptr<RecordingTarget> target_;
  RecordRun run_;
  machine::Nanoseconds last_seen_ns_ = 0;
  ScreenPicture picture_;
  std::vector<uint8_t> shown_rgb_;  // the screen at its own size, as last seen
  NearestScaler scaler_;
  std::vector<uint8_t> frame_;  // the screen as last seen, at the frame size
  bool seen_ = false;
  bool changed_ = true;  // since the last frame written
  int64_t frames_written_ = 0;
  std::optional<AudioTimeline> timeline_;
  bool failed_ = false;
  bool finished_ = false;
  int64_t progress_s_ = -1;
  std::size_t progress_width_ = 0;
  // Standard error is a terminal: the progress line is rewritten in place.
  bool progress_in_place_ = false;
  static constexpr int64_t kLoggedProgressEvery_s = 10;
};

}  // namespace morvo::host::record
