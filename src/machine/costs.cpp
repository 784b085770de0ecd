#include "machine/costs.hpp"

#include <cmath>
#include <initializer_list>

namespace morvo::machine {

namespace {

Nanoseconds scaled(Nanoseconds cost, double speed) {
  const auto ns = static_cast<Nanoseconds>(std::llround(static_cast<double>(cost) / speed));
  // A service never costs nothing: emulated time must advance in a busy wait.
  return ns < 1 ? 1 : ns;
}

}  // namespace

Costs Costs::forSpeed(double speed) {
  Costs c;
  for (Nanoseconds* cost :
       {&c.clock_read_ns, &c.port_access_ns, &c.key_poll_ns, &c.glyph_8x8_ns, &c.glyph_8x16_ns,
        &c.block_pixel_ns, &c.fill_pixel_ns, &c.frame_byte_ns, &c.set_mode_ns, &c.clear_screen_ns,
        &c.scroll_ns, &c.service_call_ns, &c.file_call_ns, &c.file_byte_ns, &c.string_byte_ns}) {
    *cost = scaled(*cost, speed);
  }
  return c;
}

}  // namespace morvo::machine
