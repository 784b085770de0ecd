#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/convert/picture.hpp"
#include "host/convert/sound.hpp"

namespace morvo::host::record {

// The picture in the file at `path`, in any format FFmpeg's libraries
// decode (PNG, JPEG, GIF, BMP, WebP, ...; of an animation its first frame),
// as RGBA at its own size. Nothing, with a one-line reason in `error`, when
// the file cannot be read, holds no picture or one larger than 100
// megapixels.
std::optional<convert::RgbaImage> decodePicture(const std::filesystem::path& path,
                                                std::string& error);

// The sound in the file at `path` (its first audio stream, in any format
// FFmpeg's libraries decode), mixed to `channels` and resampled to `rate_hz`
// by libswresample; 0 keeps the sound's own channels or rate, so that only
// its samples become floats. Nothing, with a one-line reason in `error`, when the
// file cannot be read or holds no sound.
std::optional<convert::PcmSound> decodeSound(const std::filesystem::path& path, int rate_hz,
                                             int channels, std::string& error);

}  // namespace morvo::host::record
