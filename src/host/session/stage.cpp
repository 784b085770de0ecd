#include "host/session/stage.hpp"

#include <algorithm>

#include "app/intro_sequence.hpp"
#include "gif/gif_state.hpp"

namespace morvo::host {

const char* stageName(Stage stage) {
  switch (stage) {
    case Stage::text:
      return "text";
    case Stage::sound:
      return "sound";
    case Stage::picture:
      return "picture";
    case Stage::melt:
      return "melt";
    case Stage::credits:
      return "credits";
    case Stage::ended:
      return "ended";
  }
  return "text";
}

void StageTracker::reach(Stage stage) {
  stage_ = std::max(stage_, stage);
}

void StageTracker::start(machine::Nanoseconds t, const std::string& time_of_day) {
  inner_->start(t, time_of_day);
}

void StageTracker::mode(machine::Nanoseconds t, uint8_t mode) {
  if (mode == 0x12) reach(Stage::credits);
  inner_->mode(t, mode);
}

void StageTracker::clear(machine::Nanoseconds t) {
  inner_->clear(t);
}

void StageTracker::print(machine::Nanoseconds t, int row, int col, int colour,
                         const std::string& text, bool line_end) {
  inner_->print(t, row, col, colour, text, line_end);
}

void StageTracker::out(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  reach(Stage::sound);
  inner_->out(t, port, value);
}

void StageTracker::in(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  inner_->in(t, port, value);
}

void StageTracker::inRepeated(machine::Nanoseconds first, machine::Nanoseconds every_ns,
                              uint16_t port, uint8_t value, uint64_t count) {
  inner_->inRepeated(first, every_ns, port, value, count);
}

void StageTracker::open(machine::Nanoseconds t, const std::string& name, int number) {
  if (name == app::kSoundFile) reach(Stage::sound);
  if (name == gif::kPictureFileName) reach(Stage::picture);
  inner_->open(t, name, number);
}

void StageTracker::block(machine::Nanoseconds t, int step, int x, int y, float clock1,
                         float clock2) {
  reach(Stage::melt);
  inner_->block(t, step, x, y, clock1, clock2);
}

void StageTracker::key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) {
  inner_->key(t, codes);
}

void StageTracker::message(machine::Nanoseconds t, const std::string& text) {
  inner_->message(t, text);
}

void StageTracker::end(machine::Nanoseconds t, const std::string& reason) {
  reach(Stage::ended);
  inner_->end(t, reason);
}

}  // namespace morvo::host
