// Any bytes as the sound file: the sound step reaches a defined end (a
// played sound, a failure message or the run-time error report) on a
// freshly powered-on headless PC with the default card, without a sanitizer
// report, and leaves the file as it was. A sound of several blocks stops
// once its first block has played: every later block takes the same path.
// The check that the conversions and the page use accepts exactly the files
// that play, and gives a reason for every file it refuses; a transfer that
// outlasts the card wait on this slow processor says nothing of the file.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.hpp"
#include "host/convert/sound_check.hpp"
#include "machine/trace_sink.hpp"
#include "platform/program.hpp"
#include "sound/dma_block.hpp"
#include "sound/sound_state.hpp"
#include "sound/wav_player.hpp"

namespace {

constexpr const char* kSoundFile = "brox.wav";

// The player masks the card's DMA channel (1, at the first controller's
// single-mask register) before it programs each block.
constexpr uint16_t kSingleMaskPort = 0x0A;
constexpr uint8_t kMaskChannelOne = 0x05;

struct SecondBlockBegins {};

// Stops the run as the player begins the second block.
class FirstBlockOnly : public morvo::machine::TraceSink {
 public:
  void event(const morvo::machine::TraceEvent& event) override {
    const auto* out = event.as<morvo::machine::TraceEvent::Out>();
    if (out && out->port == kSingleMaskPort && out->value == kMaskChannelOne && ++masks_ == 2) {
      throw SecondBlockBegins{};
    }
  }

 private:
  int masks_ = 0;
};

morvo::machine::MachineConfig soundMachine() {
  morvo::machine::MachineConfig config = morvo::fuzz::FuzzMachine::standard();
  config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
  // A slow processor polls the card less often while a block plays: the
  // same emulated time takes fewer host steps.
  config.speed = 0.01;
  return config;
}

// The last message the program printed; made after the machine, whose own
// sink it replaces.
struct LastMessage {
  std::string text;
  LastMessage() {
    morvo::platform::setMessageSink([this](const std::string& printed) { text = printed; });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvo::fuzz::FuzzMachine pc;
  static LastMessage message;
  message.text.clear();
  morvo::machine::Machine& machine = pc.powerOn(soundMachine(), kSoundFile, data, size);
  FirstBlockOnly trace;
  machine.setTrace(&trace);
  bool played = true;
  try {
    played = morvo::platform::runProgram(machine, [] {
               morvo::sound::resetSoundState();
               morvo::sound::playWav(kSoundFile);
             }) == morvo::platform::EndReason::normal;
  } catch (const SecondBlockBegins&) {
  }
  if (*pc.directory().find(kSoundFile) != std::vector<uint8_t>(data, data + size)) abort();
  const morvo::host::convert::Acceptance verdict =
      morvo::host::convert::checkSound(std::span<const uint8_t>(data, size));
  if (verdict.accepted != verdict.reason.empty()) abort();
  if (message.text != morvo::sound::kDmaTimeoutMessage && verdict.accepted != played) abort();
  return 0;
}
