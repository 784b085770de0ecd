#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/live/audio_feed.hpp"
#include "machine/emulated_time.hpp"

namespace morvo::host {

// The card's output on the host's sound device. The device is opened at
// the card's own format when the first bytes come, and SDL converts them to
// what the device plays; SDL's audio thread only reads the queue that this
// class fills. Without a device the run goes on silently.
class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // 8-bit unsigned PCM as the card played it, the last byte at emulated
  // time `emulated_ns`; `wall_ns` is the wall clock now.
  void play(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
            machine::Nanoseconds emulated_ns, machine::Nanoseconds wall_ns);
  // Hands what was played since the last call to the device; called at every
  // display refresh. A device that has played everything and was given
  // nothing for a second is closed, until the next bytes.
  void flush(machine::Nanoseconds wall_ns);
  // Muted, the device plays silence in the place of the card's bytes, so
  // that unmuting comes back in step.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // Paused, the device holds what it has queued and plays it on resuming:
  // no byte lost or played twice.
  void setPaused(bool paused);
  // Nothing held back for a later flush: no bytes gathered, none queued
  // for a device that has not started yet.
  bool idle() const;
  // Drops what is queued: the run jumped elsewhere.
  void forget();
  bool deviceOpen() const { return device_ != 0; }

 private:
  bool openDevice(uint32_t rate_hz, int channels);
  void drainAndClose();

  bool subsystem_ready_ = false;
  bool unavailable_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool playing_ = false;
  bool muted_ = false;
  bool paused_ = false;
  // Since when the device, playing, has had nothing left to play.
  std::optional<machine::Nanoseconds> silent_since_ns_;
  std::optional<AudioFeed> feed_;
};

}  // namespace morvo::host
