#pragma once

#include <string>

#include "machine/trace_sink.hpp"

namespace morvo::host {

// The presentation's stages in their order.
enum class Stage { text, sound, picture, melt, credits, ended };

const char* stageName(Stage stage);

// Follows the stage from the run's events: the sound begins with the first
// port write (the card's reset) or the sound file's opening, the picture
// with the picture file's opening, the melt with its first block, the
// credits with the switch to 640x480, and the run ends with its end.
class StageTracker : public machine::TraceSink {
 public:
  Stage stage() const { return stage_; }
  void reset() { stage_ = Stage::text; }
  void event(const machine::TraceEvent& event) override;

 private:
  void reach(Stage stage);

  Stage stage_ = Stage::text;
};

}  // namespace morvo::host
