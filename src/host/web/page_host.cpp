#include "host/web/page_host.hpp"

#include <emscripten.h>

#include "host/live/view_geometry.hpp"
#include "host/web/page_bridge.hpp"
#include "machine/machine.hpp"

namespace morvo::host {

namespace {

// A hidden tab wakes its timers only now and then; the time it missed is
// made up afterwards, every emulated event in its turn, up to this much.
constexpr machine::Nanoseconds kMaxLag_ns = 120'000'000'000;
// The longest stretch of work between two turns of the browser while
// emulated time catches up, and in a free run.
constexpr machine::Nanoseconds kPacedSlice_ns = 20'000'000;
constexpr machine::Nanoseconds kFreeSlice_ns = 50'000'000;

}  // namespace

PageHost::PageHost(bool paced, TraceWriter& trace)
    : paced_(paced), trace_(trace), started_ms_(emscripten_get_now()), pacer_(kMaxLag_ns) {}

machine::Nanoseconds PageHost::wallNs() const {
  return static_cast<machine::Nanoseconds>((emscripten_get_now() - started_ms_) * 1e6);
}

void PageHost::sleep(machine::Nanoseconds duration_ns) {
  trace_.sync();
  emscripten_sleep(static_cast<unsigned>(duration_ns / 1'000'000));
  last_sleep_ns_ = wallNs();
}

void PageHost::refresh(machine::Machine& machine) {
  if (!paced_) {
    if (wallNs() - last_sleep_ns_ < kFreeSlice_ns) return;
    show(machine);
    sleep(0);
    return;
  }
  // The frame of emulated time T is shown when the wall clock reaches T.
  keepPace(machine);
  takeKeys(machine);
  show(machine);
  sound_.flush(wallNs());
}

void PageHost::keepPace(machine::Machine& machine) {
  const machine::Nanoseconds delay_ns = pacer_.delayFor(machine.now(), wallNs());
  // A browser timer waits whole milliseconds, and at least a few of them.
  if (delay_ns >= 1'000'000) {
    sleep(delay_ns);
  } else if (wallNs() - last_sleep_ns_ >= kPacedSlice_ns) {
    sleep(0);
  }
}

void PageHost::takeKeys(machine::Machine& machine) {
  for (int key = page::takeKey(); key >= 0; key = page::takeKey()) {
    machine.keyboard().type({static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)});
  }
}

void PageHost::beforeEnd(machine::Machine& machine) {
  show(machine);
}

void PageHost::show(const machine::Machine& machine) {
  const bool changed = picture_.update(machine.vga());
  if (!page::stageNeedsDrawing() && !changed) return;
  const ViewSize size{picture_.width(), picture_.height()};
  if (size.width <= 0 || size.height <= 0) return;
  if (changed) {
    const std::vector<uint8_t>& rgb = picture_.rgb();
    rgba_.resize(rgb.size() / 3 * 4);
    for (std::size_t from = 0, to = 0; from + 2 < rgb.size(); from += 3, to += 4) {
      rgba_[to] = rgb[from];
      rgba_[to + 1] = rgb[from + 1];
      rgba_[to + 2] = rgb[from + 2];
      rgba_[to + 3] = 0xFF;
    }
  }
  const page::StageSize stage = page::stageSize();
  const ViewRect box = letterbox({stage.width, stage.height});
  const ViewSize prescale = sharpPrescale(size, {box.width, box.height});
  page::draw({.rgba = rgba_.data(),
              .width = size.width,
              .height = size.height,
              .prescale_width = prescale.width,
              .prescale_height = prescale.height,
              .box_x = box.x,
              .box_y = box.y,
              .box_width = box.width,
              .box_height = box.height});
}

void PageHost::audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count,
                     uint32_t rate_hz, int channels) {
  if (paced_) sound_.play(bytes, count, rate_hz, channels, machine.now(), wallNs());
}

}  // namespace morvo::host
