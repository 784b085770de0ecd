#include "host/web/page_host.hpp"

#include <emscripten.h>

#include <cstring>
#include <utility>

#include "host/cli/exit_status.hpp"
#include "host/live/view_geometry.hpp"
#include "host/web/page_bridge.hpp"
#include "machine/vga.hpp"

namespace morvo::host {

PageHost::PageHost(SessionSettings settings, bool paced)
    : session_(std::move(settings)), paced_(paced), started_ms_(emscripten_get_now()) {
  if (paced_) session_.makeLive();
}

machine::Nanoseconds PageHost::wallNs() const {
  return static_cast<machine::Nanoseconds>((emscripten_get_now() - started_ms_) * 1e6);
}

void PageHost::advanceTo(machine::Nanoseconds target_ns) {
  session_.advanceTo(target_ns);
  afterRun();
}

void PageHost::step() {
  session_.step();
  afterRun();
}

bool PageHost::seek(machine::Nanoseconds target_ns, std::string& refusal) {
  if (!session_.seek(target_ns, refusal)) return false;
  // What the card played on the way there is not heard: the sound goes on
  // from the new place.
  session_.takeSound();
  sound_.forget();
  shown_generation_.reset();
  afterRun();
  return true;
}

bool PageHost::replay(std::string& refusal) {
  if (!session_.replay(refusal)) return false;
  session_.takeSound();
  shown_generation_.reset();
  return true;
}

void PageHost::afterRun() {
  for (const SoundBatch& batch : session_.takeSound()) {
    sound_.play(batch.bytes.data(), batch.bytes.size(), batch.rate_hz, batch.channels, batch.at_ns,
                wallNs());
  }
  if (paced_) sound_.flush(wallNs());
}

machine::Nanoseconds PageHost::restUntil() const {
  return sound_.holding() ? 0 : session_.quietUntil();
}

void PageHost::show() {
  const machine::Vga& vga = session_.vga();
  const bool changed = shown_generation_ != vga.generation();
  const bool needs_drawing = page::stageNeedsDrawing();
  if (!needs_drawing && !changed) return;
  RowSpan rows{0, height_};
  if (changed) {
    rows = renderChangedRows(vga);
    shown_generation_ = vga.generation();
    // A new generation that shows the same pixels changes nothing on the
    // stage.
    if (rows.count == 0 && !needs_drawing) return;
  }
  if (needs_drawing) rows = {0, height_};
  const ViewSize size{width_, height_};
  if (size.width <= 0 || size.height <= 0) return;
  const page::StageSize stage = page::stageSize();
  const ViewRect box = letterbox({stage.width, stage.height});
  const ViewSize prescale = sharpPrescale(size, {box.width, box.height});
  page::draw({.rgba = rgba_.data(),
              .width = size.width,
              .height = size.height,
              .first_row = rows.first,
              .rows = rows.count,
              .prescale_width = prescale.width,
              .prescale_height = prescale.height,
              .box_x = box.x,
              .box_y = box.y,
              .box_width = box.width,
              .box_height = box.height});
}

PageHost::RowSpan PageHost::renderChangedRows(const machine::Vga& vga) {
  int width = 0;
  int height = 0;
  vga.renderIndices(next_indices_, width, height);
  // A pixel's four bytes in memory order, the fourth an opaque alpha.
  std::array<uint32_t, 256> colours{};
  const std::array<uint8_t, 768> rgb = vga.colours();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::array<uint8_t, 4> pixel{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 0xFF};
    std::memcpy(&colours[i], pixel.data(), pixel.size());
  }
  const bool same_size =
      width == width_ && height == height_ && indices_.size() == next_indices_.size();
  const bool same_colours = colours == colours_;
  indices_.swap(next_indices_);
  width_ = width;
  height_ = height;
  colours_ = colours;
  if (!same_size || !same_colours) {
    rgba_.resize(indices_.size() * 4);
    convertRows(0, height);
    return {0, height};
  }
  const auto row_bytes = static_cast<std::size_t>(width);
  const auto differs = [&](int row) {
    const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
    return std::memcmp(indices_.data() + at, next_indices_.data() + at, row_bytes) != 0;
  };
  int first = 0;
  while (first < height && !differs(first)) ++first;
  if (first == height) return {0, 0};
  int last = height - 1;
  while (last > first && !differs(last)) --last;
  convertRows(first, last - first + 1);
  return {first, last - first + 1};
}

void PageHost::convertRows(int first, int count) {
  const std::size_t from = static_cast<std::size_t>(first) * static_cast<std::size_t>(width_);
  const std::size_t pixels = static_cast<std::size_t>(count) * static_cast<std::size_t>(width_);
  const uint8_t* index = indices_.data() + from;
  uint8_t* out = rgba_.data() + from * 4;
  for (std::size_t i = 0; i < pixels; ++i, out += 4) std::memcpy(out, &colours_[index[i]], 4);
}

int PageHost::finish() {
  show();
  // The page's trace is written by the panel's module, in memory.
  return exitStatusFor(session_.endReason(), 0, false);
}

}  // namespace morvo::host
