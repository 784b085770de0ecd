#include "host/sdl/audio_output.hpp"

#include <algorithm>

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "host/sdl/sdl_library.hpp"

namespace morvo::host {

namespace {

// A device that has played all it was given and then got nothing for this
// long is closed: its thread would go on waking for every buffer of
// silence until the run ends. The next bytes open it again.
constexpr machine::Nanoseconds kCloseWhenSilent_ns = 1'000'000'000;

// SDL's own buffer: about 20 ms at the card's rate, a power of two.
Uint16 deviceBufferFrames(uint32_t rate_hz) {
  const uint32_t wanted = rate_hz / 50;
  uint32_t frames = 64;
  while (frames < wanted && frames < 8192) frames *= 2;
  return static_cast<Uint16>(frames);
}

// Without a device the sound library writes lines of its own on the
// terminal while SDL probes it; morvo's own line says all a person needs.
void ignoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

// The sound library is SDL's, loaded with it: its handler is set through
// the same library that SDL then opens.
void quietSoundLibrary() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using SetHandler = decltype(&snd_lib_error_set_handler);
  const auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(ignoreSoundLibraryError);
}

void reportSilence() {
  std::fprintf(stderr, "morvo: no sound device (%s); the run goes on silently\n", sdl().GetError());
}

}  // namespace

AudioOutput::~AudioOutput() {
  if (device_ != 0) sdl().CloseAudioDevice(device_);
  if (subsystem_ready_) sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::play(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels,
                       machine::Nanoseconds emulated_ns, machine::Nanoseconds wall_ns) {
  if (unavailable_ || count == 0 || rate_hz == 0 || channels < 1 || channels > 2) return;
  if (device_ != 0 && (rate_hz != feed_->rateHz() || channels != feed_->channels())) {
    flush(wall_ns);
    drainAndClose();
  }
  if (device_ == 0 && !openDevice(rate_hz, channels)) return;
  feed_->add(bytes, count, emulated_ns, wall_ns);
  // The card may hand over its bytes one at a time: they go to SDL in
  // batches, at every refresh or sooner once a prefill's worth has gathered.
  if (feed_->pendingBytes() >= feed_->bytesFor(AudioFeed::kPrefill_ns)) flush(wall_ns);
}

void AudioOutput::flush(machine::Nanoseconds wall_ns) {
  if (device_ == 0) return;
  if (feed_->pendingBytes() > 0) {
    // A device that ran dry (the sound ended, or the host stalled) waits
    // for a full prefill again rather than stuttering on a near-empty queue.
    if (playing_ && sdl().GetQueuedAudioSize(device_) == 0) {
      sdl().PauseAudioDevice(device_, 1);
      playing_ = false;
    }
    std::vector<uint8_t> bytes = feed_->take();
    if (muted_) std::fill(bytes.begin(), bytes.end(), AudioFeed::kSilence);
    sdl().QueueAudio(device_, bytes.data(), static_cast<Uint32>(bytes.size()));
    silent_since_ns_.reset();
  } else if (playing_ && !paused_ && sdl().GetQueuedAudioSize(device_) == 0) {
    if (!silent_since_ns_) silent_since_ns_ = wall_ns;
    if (wall_ns - *silent_since_ns_ >= kCloseWhenSilent_ns) {
      sdl().CloseAudioDevice(device_);
      device_ = 0;
      playing_ = false;
      silent_since_ns_.reset();
      return;
    }
  }
  if (!paused_ && !playing_ && feed_->readyToStart(sdl().GetQueuedAudioSize(device_), wall_ns)) {
    sdl().PauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

bool AudioOutput::idle() const {
  if (device_ == 0) return true;
  if (feed_->pendingBytes() > 0) return false;
  return playing_ || paused_ || sdl().GetQueuedAudioSize(device_) == 0;
}

void AudioOutput::setPaused(bool paused) {
  paused_ = paused;
  if (device_ != 0 && playing_) sdl().PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::forget() {
  if (device_ == 0) return;
  sdl().ClearQueuedAudio(device_);
  feed_.emplace(feed_->rateHz(), feed_->channels());
  sdl().PauseAudioDevice(device_, 1);
  playing_ = false;
}

bool AudioOutput::openDevice(uint32_t rate_hz, int channels) {
  if (!subsystem_ready_) {
    quietSoundLibrary();
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reportSilence();
      unavailable_ = true;
      return false;
    }
    subsystem_ready_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(rate_hz);
  wanted.format = AUDIO_U8;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = deviceBufferFrames(rate_hz);
  wanted.callback = nullptr;
  device_ = sdl().OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    reportSilence();
    unavailable_ = true;
    return false;
  }
  feed_.emplace(rate_hz, channels);
  playing_ = false;
  silent_since_ns_.reset();
  return true;
}

void AudioOutput::drainAndClose() {
  const Uint32 queued = sdl().GetQueuedAudioSize(device_);
  if (queued > 0) {
    sdl().PauseAudioDevice(device_, 0);
    const uint64_t bytes_per_second =
        static_cast<uint64_t>(feed_->rateHz()) * static_cast<uint64_t>(feed_->channels());
    const uint64_t deadline_ms = sdl().GetTicks64() + queued * 1000 / bytes_per_second + 100;
    while (sdl().GetQueuedAudioSize(device_) > 0 && sdl().GetTicks64() < deadline_ms)
      sdl().Delay(5);
  }
  sdl().CloseAudioDevice(device_);
  device_ = 0;
  playing_ = false;
}

}  // namespace morvo::host
