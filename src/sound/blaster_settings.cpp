#include "sound/blaster_settings.hpp"

#include "platform/environment.hpp"
#include "platform/numbers.hpp"
#include "platform/strings.hpp"
#include "sound/sound_state.hpp"

namespace morvo::sound {

using namespace platform;

namespace {

// A port field that reads as 0CBh counts as no port at all, with a message
// of its own.
constexpr int16_t kNoPortGiven = 203;
constexpr int16_t kPortDigits = 3;

}  // namespace

int16_t readBlasterSettings() {
  const std::string value = upperCase(environmentValue("BLASTER"));
  if (value.empty()) return kBlasterNotSet;

  const int16_t portAt = search(value, "A");
  const std::string portText = middle(value, static_cast<int16_t>(portAt + 1), kPortDigits);
  const int16_t portValue = toInteger16(textToNumber(concatenate("&H", portText)));
  const int16_t code = portValue == kNoPortGiven ? int16_t{kBlasterNoPortBase} : portValue;
  if (code <= 0) return code;

  const int16_t dmaAt = search(value, "D");
  const std::string dmaText =
      middle(value, static_cast<int16_t>(dmaAt + 1), static_cast<int16_t>(kMaxStringLength));
  soundState.blaster.dmaChannel = toInteger16(textToNumber(dmaText));
  if (soundState.blaster.dmaChannel < 0 || soundState.blaster.dmaChannel > 7) {
    return kBlasterBadDmaChannel;
  }
  return portValue;
}

}  // namespace morvo::sound
