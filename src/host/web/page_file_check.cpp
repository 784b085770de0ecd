// What the presentation makes of a file dropped on the page, said at once:
// the same checks as the native program's, so that a file it would refuse
// only when it comes to it is explained before the run starts.

#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>

#include "host/convert/acceptance.hpp"
#include "host/convert/picture_check.hpp"
#include "host/convert/sound_check.hpp"

namespace {

std::string verdict;

}  // namespace

extern "C" {

// A tab-separated line for the script: "1" or "0" (shown or played, or
// not), the reason of a refusal, then each note; `picture` is 1 for the
// picture's file, 0 for the sound's.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_check_file(int picture, const uint8_t* bytes,
                                                       int count) {
  const std::span<const uint8_t> file(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
  const morvo::host::convert::Acceptance acceptance = picture != 0
                                                          ? morvo::host::convert::checkPicture(file)
                                                          : morvo::host::convert::checkSound(file);
  verdict = acceptance.accepted ? "1" : "0";
  verdict += '\t' + acceptance.reason;
  for (const std::string& note : acceptance.notes) verdict += '\t' + note;
  return verdict.c_str();
}

// What the presentation accepts, in the words of its refusals.
EMSCRIPTEN_KEEPALIVE const char* morvo_page_accepted(int picture) {
  return picture != 0 ? morvo::host::convert::kAcceptedPictures
                      : morvo::host::convert::kAcceptedSounds;
}

}  // extern "C"
