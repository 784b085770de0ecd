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

void StageTracker::event(const machine::TraceEvent& event) {
  using E = machine::TraceEvent;
  if (const auto* mode = event.as<E::Mode>(); mode && mode->mode == 0x12) reach(Stage::credits);
  if (event.as<E::Out>()) reach(Stage::sound);
  if (const auto* open = event.as<E::Open>()) {
    if (open->name == app::kSoundFile) reach(Stage::sound);
    if (open->name == gif::kPictureFileName) reach(Stage::picture);
  }
  if (event.as<E::Block>()) reach(Stage::melt);
  if (event.as<E::End>()) reach(Stage::ended);
}

}  // namespace morvo::host
