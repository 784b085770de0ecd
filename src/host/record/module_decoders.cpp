#include "host/record/module_decoders.hpp"

#include <cstddef>
#include <optional>

#include "host/record/record_library.hpp"

namespace morvo::host::record {

namespace {

// Frees what the module allocated, however the copy ends.
struct ModuleBuffer {
  const MorvoRecordModule& module;
  void* buffer;
  ~ModuleBuffer() { module.free_buffer(buffer); }
};

std::optional<convert::RgbaImage> pictureOf(const std::filesystem::path& path, std::string& error) {
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return std::nullopt;
  MorvoPictureBuffer picture{};
  char reason[512] = {};
  if (module->decode_picture(path.c_str(), &picture, reason, sizeof reason) == 0) {
    error = reason;
    return std::nullopt;
  }
  const ModuleBuffer owned{*module, picture.rgba};
  const std::size_t bytes =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
  convert::RgbaImage image{.width = picture.width, .height = picture.height, .rgba = {}};
  if (picture.rgba) image.rgba.assign(picture.rgba, picture.rgba + bytes);
  return image;
}

std::optional<convert::PcmSound> soundOf(const std::filesystem::path& path, int rate_hz,
                                         int channels, std::string& error) {
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return std::nullopt;
  MorvoSoundBuffer sound{};
  char reason[512] = {};
  if (module->decode_sound(path.c_str(), rate_hz, channels, &sound, reason, sizeof reason) == 0) {
    error = reason;
    return std::nullopt;
  }
  const ModuleBuffer owned{*module, sound.samples};
  convert::PcmSound pcm{.rate_hz = sound.rate_hz, .channels = sound.channels, .samples = {}};
  if (sound.samples) pcm.samples.assign(sound.samples, sound.samples + sound.count);
  return pcm;
}

}  // namespace

MediaDecoders recordModuleDecoders() {
  return MediaDecoders{.picture = pictureOf, .sound = soundOf};
}

}  // namespace morvo::host::record
