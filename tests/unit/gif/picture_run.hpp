#pragma once

// Runs the picture step on a headless PC and keeps what it left behind.

#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_state.hpp"
#include "gif/gif_stream.hpp"
#include "machine/default_palette.hpp"
#include "platform/display.hpp"
#include "support/harness.hpp"
#include "unit/gif/gif_files.hpp"

namespace morvo::test {

struct PictureRun {
  platform::EndReason reason = platform::EndReason::normal;
  std::vector<uint8_t> window;  // all 65,536 bytes of the mode-13h window
  machine::Palette dac{};

  std::vector<uint8_t> screen() const { return {window.begin(), window.begin() + kScreenPixels}; }
  uint8_t at(int x, int y) const { return window[static_cast<std::size_t>(y * kScreenWidth + x)]; }
};

inline PictureRun runPicture(TestPc& pc, const std::vector<uint8_t>& file) {
  pc.dir.write(gif::kPictureFileName, file);
  PictureRun run;
  const auto keep = [&run] {
    const machine::Vga& vga = platform::pc().vga();
    run.window = windowBytes(vga, 65536);
    run.dac = vga.dac();
  };
  // The window is kept before the program's end returns the display to text
  // mode, which clears it; a run-time error is caught on its way to the
  // report. A failure message has ended the program already: its window is
  // the text mode's.
  run.reason = pc.run([&keep] {
    gif::resetGifState();
    platform::setMode(platform::kMode13h);
    try {
      gif::showGifPicture();
    } catch (const platform::RunTimeError&) {
      keep();
      throw;
    }
    keep();
  });
  return run;
}

}  // namespace morvo::test
