#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>

#include "host/live/text_keystrokes.hpp"
#include "machine/keyboard.hpp"

namespace morvo::host {

// Keys the window keeps for itself: they never reach the emulated keyboard.
enum class HostAction {
  none,
  toggleFullscreen,
  screenshot,
  pause,
  // One display refresh further while paused, 5 s forward while running.
  stepOrForward,
  back,
  restart,
  mute,
  quit,
};

HostAction hostActionFor(SDL_Keycode key, uint16_t modifiers);

// A key press as the keyboard BIOS stores it, for the keys whose meaning
// does not depend on the keyboard layout (Enter, Escape, function and
// cursor keys, Ctrl+letter). Keys that give a character through text input
// give nothing here, so that no key is typed twice.
std::optional<machine::Keystroke> keystrokeForKey(SDL_Keycode key, uint16_t modifiers);

}  // namespace morvo::host
