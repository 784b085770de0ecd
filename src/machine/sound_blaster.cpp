#include "machine/sound_blaster.hpp"

#include <algorithm>
#include <utility>

#include "machine/blaster_registers.hpp"

namespace morvo::machine {

namespace {

using namespace blaster_registers;

// Bit 7 carries the status; the other bits of the status ports float high.
constexpr uint8_t kStatusSet = 0xFF;
constexpr uint8_t kStatusClear = 0x7F;

// Left level in the high nibble, right in the low one: mid-scale after a
// mixer reset.
constexpr uint8_t kMasterVolumeAtReset = 0x99;
constexpr int kMaxLevel = 15;

constexpr uint8_t kSilence = 0x80;

// Played bytes go out in runs of this many, so that a listener hears them
// soon and the frontend is not called for every byte.
constexpr std::size_t kAudioRun = 512;

// The bytes a second that a time constant sets.
uint32_t byteRateOf(uint8_t time_constant) {
  return 1'000'000u / (256u - time_constant);
}

}  // namespace

SoundBlaster::SoundBlaster(Wiring wiring, Dma8237& dma, Pic8259& pic, const Nanoseconds& clock,
                           AudioOut audio_out)
    : wiring_(wiring), dma_(dma), pic_(pic), clock_(clock), audio_out_(std::move(audio_out)) {
  resetMixer();
}

bool SoundBlaster::writeBusy() const {
  // A DSP in reset takes nothing; in high-speed mode it takes no command
  // until the block is done.
  return reset_line_high_ || ready_at_ != kNever || transfer_ == Transfer::highSpeed;
}

SoundBlaster::State SoundBlaster::state() const {
  Activity activity = Activity::idle;
  if (reset_line_high_) {
    activity = Activity::inReset;
  } else if (ready_at_ != kNever) {
    activity = Activity::comingOutOfReset;
  } else if (transfer_ == Transfer::singleCycle) {
    activity = Activity::playing;
  } else if (transfer_ == Transfer::highSpeed) {
    activity = Activity::playingHighSpeed;
  }
  return {.wiring = wiring_,
          .activity = activity,
          .speaker_on = speaker_on_,
          .time_constant = time_constant_,
          .rate_hz = byteRateOf(time_constant_),
          .bytes_left = bytes_left_,
          .stereo = (mixer_[kMixerOutput] & kMixerOutputStereo) != 0,
          .master_volume = mixer_[kMixerMasterVolume],
          .interrupt_pending = interrupt_pending_};
}

uint8_t SoundBlaster::readPort(uint16_t port) {
  switch (static_cast<uint16_t>(port - wiring_.base_port)) {
    case kMixerData:
      return mixer_[mixer_index_];
    case kReadData:
      data_available_ = false;
      return read_data_;
    case kWrite:
      return writeBusy() ? kStatusSet : kStatusClear;
    case kReadStatus:
      if (interrupt_pending_) {
        interrupt_pending_ = false;
        pic_.lower(wiring_.irq);
      }
      return data_available_ ? kStatusSet : kStatusClear;
    default:
      return 0xFF;
  }
}

void SoundBlaster::writePort(uint16_t port, uint8_t value) {
  switch (static_cast<uint16_t>(port - wiring_.base_port)) {
    case kMixerIndex:
      mixer_index_ = value;
      break;
    case kMixerData:
      writeMixer(value);
      break;
    case kReset:
      resetLine((value & 1) != 0);
      break;
    case kWrite:
      if (!writeBusy()) writeCommand(value);
      break;
    default:
      break;
  }
}

void SoundBlaster::resetLine(bool high) {
  if (high && !reset_line_high_) {
    reset_line_high_ = true;
    flushAudio();
    transfer_ = Transfer::none;
    next_sample_at_ = kNever;
    bytes_left_ = 0;
    arguments_needed_ = 0;
    speaker_on_ = false;
    data_available_ = false;
    ready_at_ = kNever;
    if (interrupt_pending_) {
      interrupt_pending_ = false;
      pic_.lower(wiring_.irq);
    }
  } else if (!high && reset_line_high_) {
    reset_line_high_ = false;
    ready_at_ = clock_ + kResetDelayNs;
  }
}

void SoundBlaster::writeCommand(uint8_t value) {
  if (arguments_needed_ > 0) {
    arguments_[arguments_received_++] = value;
    if (--arguments_needed_ == 0) runCommand();
    return;
  }
  command_ = value;
  arguments_received_ = 0;
  switch (value) {
    case kSetTimeConstant:
      arguments_needed_ = 1;
      break;
    case kSingleCycleOutput:
    case kSetHighSpeedBlockSize:
      arguments_needed_ = 2;
      break;
    default:
      runCommand();
      break;
  }
}

void SoundBlaster::runCommand() {
  const auto count = static_cast<uint16_t>(arguments_[1] << 8 | arguments_[0]);
  switch (command_) {
    case kSetTimeConstant:
      time_constant_ = arguments_[0];
      break;
    case kSingleCycleOutput:
      startTransfer(Transfer::singleCycle, count + 1u);
      break;
    case kSetHighSpeedBlockSize:
      high_speed_count_ = count;
      break;
    case kHighSpeedSingleCycleOutput:
      startTransfer(Transfer::highSpeed, high_speed_count_ + 1u);
      break;
    case kSpeakerOn:
      speaker_on_ = true;
      break;
    case kSpeakerOff:
      speaker_on_ = false;
      break;
    default:
      // A command this card does not know takes no data and does nothing.
      break;
  }
}

void SoundBlaster::startTransfer(Transfer kind, uint32_t length) {
  stereo_ = (mixer_[kMixerOutput] & kMixerOutputStereo) != 0;
  // The time constant sets the byte rate; in stereo the bytes alternate
  // between left and right, so a frame takes two of them.
  const uint32_t byte_rate_hz = byteRateOf(time_constant_);
  const int channels = stereo_ ? 2 : 1;
  const uint32_t rate_hz = byte_rate_hz / static_cast<uint32_t>(channels);
  if (rate_hz != pending_rate_hz_ || channels != pending_channels_) flushAudio();
  pending_rate_hz_ = rate_hz;
  pending_channels_ = channels;

  transfer_ = kind;
  bytes_left_ = length;
  bytes_played_ = 0;
  fetched_count_ = 0;
  fetched_next_ = 0;
  sample_period_ns_ =
      std::max(static_cast<Nanoseconds>(256 - time_constant_) * 1000, kFastestSamplePeriodNs);
  next_sample_at_ = clock_ + sample_period_ns_;
}

Nanoseconds SoundBlaster::nextEventAt() const {
  return ready_at_ < next_sample_at_ ? ready_at_ : next_sample_at_;
}

Nanoseconds SoundBlaster::nextVisibleChangeAt() const {
  if (transfer_ == Transfer::none) return ready_at_;
  const auto sampleAfter = [this](uint32_t samples) {
    return next_sample_at_ + static_cast<Nanoseconds>(samples) * sample_period_ns_;
  };
  Nanoseconds change = std::min(ready_at_, sampleAfter(bytes_left_ - 1));
  // A byte channel is asked once a sample; a word channel's pairs are not
  // worked out ahead.
  if (wiring_.dma_channel >= 4 || fetched_next_ != fetched_count_) {
    return std::min(change, next_sample_at_);
  }
  const uint32_t cycles = dma_.cyclesToTerminalCount(wiring_.dma_channel);
  if (cycles > 0) change = std::min(change, sampleAfter(cycles - 1));
  return change;
}

void SoundBlaster::runUntil(Nanoseconds now) {
  if (ready_at_ <= now) {
    ready_at_ = kNever;
    read_data_ = kResetAnswer;
    data_available_ = true;
  }
  while (transfer_ != Transfer::none && next_sample_at_ <= now) playNextSample();
}

void SoundBlaster::playNextSample() {
  if (fetched_next_ == fetched_count_) {
    const Dma8237::Cycle cycle = dma_.transferToDevice(wiring_.dma_channel);
    if (cycle.count == 0) {
      // The request stays up and the card plays nothing until it is served;
      // what was played so far is heard now.
      flushAudio();
      next_sample_at_ += sample_period_ns_;
      return;
    }
    fetched_ = cycle.bytes;
    fetched_count_ = cycle.count;
    fetched_next_ = 0;
  }
  play(fetched_[fetched_next_++]);
  if (--bytes_left_ == 0) {
    endTransfer();
  } else {
    next_sample_at_ += sample_period_ns_;
  }
}

void SoundBlaster::endTransfer() {
  transfer_ = Transfer::none;
  next_sample_at_ = kNever;
  flushAudio();
  interrupt_pending_ = true;
  pic_.raise(wiring_.irq);
}

void SoundBlaster::play(uint8_t byte) {
  const uint8_t volume = mixer_[kMixerMasterVolume];
  const int left = volume >> 4;
  const int right = volume & 0x0F;
  int level = (left + right) / 2;
  if (stereo_) level = bytes_played_ % 2 == 0 ? left : right;
  const int sample = speaker_on_ ? byte : kSilence;
  pending_.push_back(static_cast<uint8_t>(kSilence + (sample - kSilence) * level / kMaxLevel));
  ++bytes_played_;
  if (pending_.size() >= kAudioRun) flushAudio();
}

void SoundBlaster::flushAudio() {
  if (pending_.empty()) return;
  if (audio_out_) audio_out_(pending_.data(), pending_.size(), pending_rate_hz_, pending_channels_);
  pending_.clear();
}

void SoundBlaster::writeMixer(uint8_t value) {
  if (mixer_index_ == kMixerReset) {
    resetMixer();
  } else {
    mixer_[mixer_index_] = value;
  }
}

void SoundBlaster::resetMixer() {
  mixer_.fill(0);
  mixer_[kMixerMasterVolume] = kMasterVolumeAtReset;
}

}  // namespace morvo::machine
