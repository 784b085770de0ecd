#include "sound/dsp_access.hpp"

#include "platform/clock.hpp"
#include "platform/ports.hpp"
#include "platform/program.hpp"
#include "platform/timed_waits.hpp"
#include "sound/card_waits.hpp"
#include "sound/sound_state.hpp"

namespace morvo::sound {

using namespace platform;

namespace {

constexpr uint16_t kResetPort = 0x06;
constexpr uint16_t kReadDataPort = 0x0A;
constexpr uint16_t kWritePort = 0x0C;
constexpr uint16_t kReadStatusPort = 0x0E;
constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kResetAnswer = 0xAA;
constexpr float kResetPulse_s = 0.1f;
constexpr double kResetTimeout_s = 1.0;

// Read afresh on every access: the port base is the program's, not ours.
uint16_t dspPort(uint16_t offset) {
  return static_cast<uint16_t>(soundState.blaster.portBase + offset);
}

}  // namespace

bool resetDsp() {
  writePort(dspPort(kResetPort), 1);
  waitSecondsShort(kResetPulse_s);
  writePort(dspPort(kResetPort), 0);

  const float start = timeOfDay();
  bool timedOut = false;
  uint8_t status = 0;
  do {
    if (secondsSince(start) > kResetTimeout_s) timedOut = true;
    status = readPort(dspPort(kReadStatusPort));
  } while ((status & kStatusBit) == 0 && !timedOut);

  if (timedOut) return false;
  return readPort(dspPort(kReadDataPort)) == kResetAnswer;
}

void writeDsp(int16_t value) {
  if (readPort(dspPort(kWritePort)) & kStatusBit) {
    const float start = timeOfDay();
    while (readPort(dspPort(kWritePort)) & kStatusBit) {
      if (secondsSince(start) > kCardWaitLimit_s) failProgram(kDspBusyMessage);
    }
  }
  writePort(dspPort(kWritePort), static_cast<uint8_t>(value & 0xFF));
}

}  // namespace morvo::sound
