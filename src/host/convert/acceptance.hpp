#pragma once

#include <string>
#include <vector>

namespace morvo::host::convert {

// What the presentation accepts, in the words its refusals are explained in.
inline constexpr const char* kAcceptedPictures =
    "GIF87a, one image, no local colour map, 320x200 shown";
inline constexpr const char* kAcceptedSounds =
    "8-bit PCM WAV with the data chunk after the format chunk";

// What the presentation makes of a file, found from its bytes alone.
struct Acceptance {
  bool accepted = false;
  // Why the presentation refuses the file, when it does: one line.
  std::string reason;
  // What an accepted file shows or plays otherwise than one would think.
  std::vector<std::string> notes;
};

}  // namespace morvo::host::convert
