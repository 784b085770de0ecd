// Any bytes through the page's conversions: as a WAV file read by the
// page's own reader, or as the RGBA pixels of a picture the browser decoded.
// Whatever comes out must be a file the presentation takes, as its checks
// judge it: a conversion never makes a file that is refused at run time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/convert/picture_check.hpp"
#include "host/convert/picture_conversion.hpp"
#include "host/convert/sound_check.hpp"
#include "host/convert/sound_conversion.hpp"
#include "host/convert/sound_mixdown.hpp"
#include "host/convert/wav_samples.hpp"

namespace {

using namespace morvo::host::convert;

// Longer sounds only take the fuzzer's time: their code paths are these.
constexpr std::size_t kMostSamples = 1 << 16;

void soundOf(std::span<const uint8_t> file) {
  const auto sound = wavSamples(file);
  if (!sound || sound->samples.size() > kMostSamples) return;
  std::string error;
  const auto mono = monoAt(*sound, kSoundRate_hz, kMostSamples, error);
  if (!mono) {
    // Only a sound resampled past the limit is refused.
    if (error.empty() || sound->rate_hz >= kSoundRate_hz) std::abort();
    return;
  }
  const auto out = convertSound(*mono, error);
  if (!out || !checkSound(*out).accepted) std::abort();
}

// The first two bytes are the picture's sides less one; the rest its RGBA
// pixels, repeated to fill it.
void pictureOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < 7) return;
  RgbaImage image{bytes[0] % 64 + 1, bytes[1] % 64 + 1, {}};
  const std::span<const uint8_t> pixels = bytes.subspan(3);
  image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                    4);
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = pixels[i % pixels.size()];
  std::string error;
  const auto file = convertPicture(image, {.dither = (bytes[2] & 1) != 0}, error);
  if (!file) std::abort();
  const Acceptance verdict = checkPicture(*file);
  if (!verdict.accepted || !verdict.notes.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1) {
    pictureOf(rest);
  } else {
    soundOf(rest);
  }
  return 0;
}
