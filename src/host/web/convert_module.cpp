// The page's conversions, a module of their own that the page fetches only
// when a person asks for one: a decoded picture made the presentation's
// GIF87a, a sound its 8-bit WAV, by the same code as the native commands.

#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/convert/gif87_writer.hpp"
#include "host/convert/picture_conversion.hpp"
#include "host/convert/sound_conversion.hpp"
#include "host/convert/sound_mixdown.hpp"
#include "host/convert/wav_samples.hpp"

namespace {

using namespace morvo::host::convert;

// The last conversion's file, or its reason for making none, for the
// script to fetch.
struct Outcome {
  std::vector<uint8_t> file;
  std::string error;
  int colours = 0;
  double seconds = 0;
};

Outcome outcome;

int finish(std::optional<std::vector<uint8_t>> file, const std::string& error) {
  if (!file) {
    outcome = {{}, error, 0, 0};
    return 0;
  }
  outcome.file = std::move(*file);
  outcome.error.clear();
  return 1;
}

int finishSound(const PcmSound& sound) {
  std::string error;
  const auto samples = monoAt(sound, kSoundRate_hz, kMostWavSamples, error);
  if (!samples) return finish(std::nullopt, error);
  const int made = finish(convertSound(*samples, error), error);
  outcome.seconds = static_cast<double>(samples->size()) / kSoundRate_hz;
  return made;
}

}  // namespace

extern "C" {

// The picture of `width` x `height` RGBA pixels (not premultiplied), as
// the browser decoded it; 1 when a GIF87a file was made.
EMSCRIPTEN_KEEPALIVE int convert_picture(const uint8_t* rgba, int width, int height, int dither) {
  RgbaImage image{width, height, {}};
  if (width > 0 && height > 0) {
    image.rgba.assign(
        rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  }
  std::string error;
  const auto picture = screenPicture(image, {.dither = dither != 0}, error);
  if (!picture) return finish(std::nullopt, error);
  const int made = finish(gif87File(*picture), error);
  outcome.colours = static_cast<int>(picture->palette.size());
  return made;
}

// A WAV file read by the module itself, so that its samples are those the
// native decoder gives; 0 with no error when it is not a WAV it reads.
EMSCRIPTEN_KEEPALIVE int convert_wav(const uint8_t* bytes, int count) {
  const auto sound = wavSamples(std::span<const uint8_t>(bytes, static_cast<std::size_t>(count)));
  if (!sound) {
    outcome = {};
    return 0;
  }
  return finishSound(*sound);
}

// A sound the browser decoded: `frames` moments of `channels` float
// samples each, one after the other, at `rate_hz`.
EMSCRIPTEN_KEEPALIVE int convert_samples(const float* samples, int frames, int channels,
                                         int rate_hz) {
  PcmSound sound{rate_hz, channels, {}};
  if (frames > 0 && channels > 0) {
    sound.samples.assign(
        samples, samples + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  }
  if (sound.samples.empty()) return finish(std::nullopt, "the sound has no samples");
  return finishSound(sound);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* convert_file() {
  return outcome.file.data();
}
EMSCRIPTEN_KEEPALIVE int convert_file_length() {
  return static_cast<int>(outcome.file.size());
}
EMSCRIPTEN_KEEPALIVE const char* convert_error() {
  return outcome.error.c_str();
}
EMSCRIPTEN_KEEPALIVE int convert_colours() {
  return outcome.colours;
}
EMSCRIPTEN_KEEPALIVE double convert_seconds() {
  return outcome.seconds;
}

}  // extern "C"
