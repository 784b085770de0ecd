#pragma once

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// What each service costs on the emulated PC. The defaults make the machine
// behave like a period PC: a clock reading takes a few microseconds, a pixel
// moved by a block save or put a fraction of one, so the melt lasts a few
// seconds.
struct Costs {
  Nanoseconds clock_read_ns = 5'000;
  Nanoseconds port_access_ns = 1'000;
  Nanoseconds key_poll_ns = 5'000;
  Nanoseconds glyph_8x8_ns = 25'000;
  Nanoseconds glyph_8x16_ns = 50'000;
  Nanoseconds block_pixel_ns = 400;
  Nanoseconds fill_pixel_ns = 100;
  Nanoseconds frame_byte_ns = 1'000;
  Nanoseconds set_mode_ns = 10'000'000;
  Nanoseconds clear_screen_ns = 5'000'000;
  Nanoseconds scroll_ns = 2'000'000;
  Nanoseconds service_call_ns = 2'000;
  Nanoseconds file_call_ns = 20'000;
  Nanoseconds file_byte_ns = 100;
  Nanoseconds string_byte_ns = 20;

  // Costs of a machine `speed` times as fast as the default one.
  static Costs forSpeed(double speed);
};

}  // namespace morvo::machine
