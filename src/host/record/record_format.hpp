#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvo::host::record {

// How a video file is written, picked by its extension: the container and
// the encoders, by the names FFmpeg's libraries give them.
struct RecordFormat {
  const char* extension = "";
  const char* muxer = "";
  const char* video_encoder = "";
  const char* pixel_format = "";
  const char* audio_encoder = "";
  // True when the sound is stored as the card played it, at the card's rate;
  // else it is resampled to the encoder's rate.
  bool audio_at_card_rate = false;
  // True when every frame stands alone, so that a picture shown again can
  // repeat the frame already encoded.
  bool intra_only = false;
  // True when the container goes back to complete its start, which a FIFO
  // cannot take.
  bool needs_seeking = false;
};

// The format for `file`'s extension, checked against the libraries at hand;
// nothing, with what is missing in `error`, when it cannot be written.
std::optional<RecordFormat> recordFormatFor(const std::filesystem::path& file, std::string& error);

// Why a recording into `file` cannot be made (its directory is missing or
// read-only, it is a directory, it is a FIFO that a format that seeks cannot
// take), found without opening it: a whole sentence, or empty when it can.
std::string unwritablePathReason(const std::filesystem::path& file, const RecordFormat& format);

}  // namespace morvo::host::record
