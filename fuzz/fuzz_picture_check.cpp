// Any bytes as the picture file, judged twice: by the check that the
// conversions and the page use, and by the picture step itself on a freshly
// powered-on headless PC. The check must accept exactly the files that the
// picture step shows, and give a reason for every file it refuses.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/fuzz_machine.hpp"
#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "host/convert/picture_check.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvo::fuzz::FuzzMachine pc;
  const morvo::host::convert::Acceptance verdict =
      morvo::host::convert::checkPicture(std::span<const uint8_t>(data, size));
  if (verdict.accepted != verdict.reason.empty()) std::abort();
  morvo::machine::Machine& machine =
      pc.powerOn(morvo::fuzz::FuzzMachine::standard(), morvo::gif::kPictureFileName, data, size);
  const morvo::platform::EndReason end = morvo::platform::runProgram(machine, [] {
    morvo::gif::resetGifState();
    morvo::platform::setMode(morvo::platform::kMode13h);
    morvo::gif::showGifPicture();
  });
  if (verdict.accepted != (end == morvo::platform::EndReason::normal)) std::abort();
  return 0;
}
