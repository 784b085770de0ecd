// Any bytes as the picture file: the picture step reaches a defined end (a
// decoded picture, a failure message or the run-time error report) on a
// freshly powered-on headless PC, without a sanitizer report.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_machine.hpp"
#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "platform/display.hpp"
#include "platform/program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvo::fuzz::FuzzMachine pc;
  morvo::machine::Machine& machine =
      pc.powerOn(morvo::fuzz::FuzzMachine::standard(), morvo::gif::kPictureFileName, data, size);
  morvo::platform::runProgram(machine, [] {
    morvo::gif::resetGifState();
    morvo::platform::setMode(morvo::platform::kMode13h);
    morvo::gif::showGifPicture();
  });
  return 0;
}
