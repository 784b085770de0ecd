#include "host/outputs/screen_picture.hpp"

#include "machine/vga.hpp"

namespace morvo::host {

bool ScreenPicture::update(const machine::Vga& vga) {
  const uint64_t generation = vga.generation();
  if (generation_ == generation) return false;
  vga.render(rgb_, width_, height_);
  generation_ = generation;
  return true;
}

}  // namespace morvo::host
