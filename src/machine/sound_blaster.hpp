#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/dma_8237.hpp"
#include "machine/emulated_time.hpp"
#include "machine/pic_8259.hpp"
#include "machine/port_bus.hpp"
#include "machine/timed_device.hpp"

namespace morvo::machine {

// Where the card's output goes: `count` bytes of 8-bit unsigned PCM,
// `rate_hz` sample frames a second, `channels` bytes a frame.
using AudioOut =
    std::function<void(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels)>;

// A Sound Blaster compatible card: the DSP (reset, read data, write command
// and status, read status) and the mixer (index and data) at its base port,
// an 8-bit DMA request line to the DMA controller and an interrupt line to
// the interrupt controller. It plays one byte per sample period, each pulled
// through the DMA controller from memory.
class SoundBlaster : public PortDevice, public TimedDevice {
 public:
  // The time the DSP takes from the end of the reset pulse to offering AAh.
  static constexpr Nanoseconds kResetDelayNs = 100'000;
  // The DSP moves a byte every 23 us at the most (about 44 kHz, its
  // high-speed limit), whatever time constant it is given.
  static constexpr Nanoseconds kFastestSamplePeriodNs = 23'000;
  static constexpr uint8_t kResetAnswer = 0xAA;
  // The card answers base + 0 to base + 0Fh.
  static constexpr uint16_t kPortSpan = 0x10;

  struct Wiring {
    uint16_t base_port = 0x220;
    int dma_channel = 1;
    int irq = 7;  // the line that the default BLASTER names (I7)
  };

  SoundBlaster(Wiring wiring, Dma8237& dma, Pic8259& pic, const Nanoseconds& clock,
               AudioOut audio_out);

  // What the DSP is doing: held in reset, coming out of it (its answer not
  // yet offered), waiting for a command, or playing a block.
  enum class Activity { inReset, comingOutOfReset, idle, playing, playingHighSpeed };
  // The card as a view of the machine shows it.
  struct State {
    Wiring wiring;
    Activity activity = Activity::idle;
    bool speaker_on = false;
    uint8_t time_constant = 0;
    // The bytes a second that the time constant sets.
    uint32_t rate_hz = 0;
    // Of the block being played.
    uint32_t bytes_left = 0;
    // The mixer's output register: the next block plays in stereo.
    bool stereo = false;
    uint8_t master_volume = 0;
    bool interrupt_pending = false;
  };
  State state() const;

  uint8_t readPort(uint16_t port) override;
  void writePort(uint16_t port, uint8_t value) override;
  // Reads take the data byte or the interrupt once; only writes and timed
  // events change what they give after that.
  bool readIsSteady(uint16_t /*port*/) const override { return true; }

  Nanoseconds nextEventAt() const override;
  void runUntil(Nanoseconds now) override;
  // The reset answer, the DMA controller's terminal count and the end of
  // the transfer; a sample played between them changes no steady port.
  Nanoseconds nextVisibleChangeAt() const override;
  Nanoseconds nextSoundAt() const override {
    return transfer_ == Transfer::none ? kNever : next_sample_at_;
  }

 private:
  enum class Transfer { none, singleCycle, highSpeed };

  void resetLine(bool high);
  void writeCommand(uint8_t value);
  void runCommand();
  void startTransfer(Transfer kind, uint32_t length);
  void playNextSample();
  void endTransfer();
  void play(uint8_t byte);
  void flushAudio();
  void writeMixer(uint8_t value);
  void resetMixer();
  bool writeBusy() const;

  Wiring wiring_;
  Dma8237& dma_;
  Pic8259& pic_;
  const Nanoseconds& clock_;
  AudioOut audio_out_;

  // Reset and read data.
  bool reset_line_high_ = false;
  Nanoseconds ready_at_ = kNever;
  bool data_available_ = false;
  uint8_t read_data_ = 0;

  // The command being received and the data bytes it still needs.
  uint8_t command_ = 0;
  int arguments_needed_ = 0;
  std::array<uint8_t, 2> arguments_{};
  std::size_t arguments_received_ = 0;

  uint8_t time_constant_ = 0;
  uint16_t high_speed_count_ = 0;  // block length - 1, set by 48h
  bool speaker_on_ = false;
  bool interrupt_pending_ = false;

  // The transfer under way.
  Transfer transfer_ = Transfer::none;
  uint32_t bytes_left_ = 0;
  Nanoseconds sample_period_ns_ = 0;
  Nanoseconds next_sample_at_ = kNever;
  bool stereo_ = false;
  uint32_t bytes_played_ = 0;  // in this transfer: picks the left or right side
  std::array<uint8_t, 2> fetched_{};
  std::size_t fetched_count_ = 0;
  std::size_t fetched_next_ = 0;

  std::array<uint8_t, 256> mixer_{};
  uint8_t mixer_index_ = 0;

  // Played bytes not yet handed on, and the format they were played in.
  std::vector<uint8_t> pending_;
  uint32_t pending_rate_hz_ = 0;
  int pending_channels_ = 1;
};

}  // namespace morvo::machine
