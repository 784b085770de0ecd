#pragma once

#include <string>

#include "machine/trace_sink.hpp"

namespace morvo::host {

// The presentation's stages in their order.
enum class Stage { text, sound, picture, melt, credits, ended };

const char* stageName(Stage stage);

// Follows the stage from the run's events, and hands every event on to the
// trace behind it: the sound begins with the first port write (the card's
// reset) or the sound file's opening, the picture with the picture file's
// opening, the melt with its first block, the credits with the switch to
// 640x480, and the run ends with its end.
class StageTracker : public machine::TraceSink {
 public:
  void setInner(machine::TraceSink* inner) { inner_ = inner ? inner : &none_; }
  Stage stage() const { return stage_; }
  void reset() { stage_ = Stage::text; }

  void start(machine::Nanoseconds t, const std::string& time_of_day) override;
  void mode(machine::Nanoseconds t, uint8_t mode) override;
  void clear(machine::Nanoseconds t) override;
  void print(machine::Nanoseconds t, int row, int col, int colour, const std::string& text,
             bool line_end) override;
  void out(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void in(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void inRepeated(machine::Nanoseconds first, machine::Nanoseconds every_ns, uint16_t port,
                  uint8_t value, uint64_t count) override;
  void open(machine::Nanoseconds t, const std::string& name, int number) override;
  void block(machine::Nanoseconds t, int step, int x, int y, float clock1, float clock2) override;
  void key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) override;
  void message(machine::Nanoseconds t, const std::string& text) override;
  void end(machine::Nanoseconds t, const std::string& reason) override;

 private:
  void reach(Stage stage);

  machine::TraceSink none_;
  machine::TraceSink* inner_ = &none_;
  Stage stage_ = Stage::text;
};

}  // namespace morvo::host
