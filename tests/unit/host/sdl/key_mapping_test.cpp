#include "host/sdl/key_mapping.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/cli/key_script.hpp"
#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

using machine::Keystroke;

struct KeyCase {
  const char* name = "";
  SDL_Keycode key = SDLK_UNKNOWN;
  uint16_t modifiers = KMOD_NONE;
  std::optional<Keystroke> expected;
};

const KeyCase kKeyCases[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, Keystroke{13, 28}},
    {"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, Keystroke{13, 28}},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, Keystroke{27, 1}},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Keystroke{8, 14}},
    {"Tab", SDLK_TAB, KMOD_NONE, Keystroke{9, 15}},
    {"ShiftTab", SDLK_TAB, KMOD_LSHIFT, Keystroke{0, 15}},
    {"F10", SDLK_F10, KMOD_NONE, Keystroke{0, 68}},
    {"F11", SDLK_F11, KMOD_NONE, Keystroke{0, 133}},
    {"F12", SDLK_F12, KMOD_NONE, Keystroke{0, 134}},
    {"PlainF5", SDLK_F5, KMOD_NONE, Keystroke{0, 63}},
    {"Up", SDLK_UP, KMOD_NONE, Keystroke{0, 72}},
    {"Down", SDLK_DOWN, KMOD_NONE, Keystroke{0, 80}},
    {"Left", SDLK_LEFT, KMOD_NONE, Keystroke{0, 75}},
    {"Right", SDLK_RIGHT, KMOD_NONE, Keystroke{0, 77}},
    {"Home", SDLK_HOME, KMOD_NONE, Keystroke{0, 71}},
    {"End", SDLK_END, KMOD_NONE, Keystroke{0, 79}},
    {"PageUp", SDLK_PAGEUP, KMOD_NONE, Keystroke{0, 73}},
    {"PageDown", SDLK_PAGEDOWN, KMOD_NONE, Keystroke{0, 81}},
    {"Insert", SDLK_INSERT, KMOD_NONE, Keystroke{0, 82}},
    {"Delete", SDLK_DELETE, KMOD_NONE, Keystroke{0, 83}},
    {"KeypadUpWithoutNumLock", SDLK_KP_8, KMOD_NONE, Keystroke{0, 72}},
    {"KeypadDelWithoutNumLock", SDLK_KP_PERIOD, KMOD_NONE, Keystroke{0, 83}},
    {"KeypadDigitIsText", SDLK_KP_8, KMOD_NUM, std::nullopt},
    {"CtrlA", SDLK_a, KMOD_LCTRL, Keystroke{1, 0}},
    {"CtrlZ", SDLK_z, KMOD_RCTRL, Keystroke{26, 0}},
    {"CtrlAltLetterIsText", SDLK_a, KMOD_LCTRL | KMOD_LALT, std::nullopt},
    {"LetterIsText", SDLK_a, KMOD_NONE, std::nullopt},
    {"ShiftedDigitIsText", SDLK_1, KMOD_LSHIFT, std::nullopt},
    {"SpaceIsText", SDLK_SPACE, KMOD_NONE, std::nullopt},
    {"ShiftAlone", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
    {"CapsLock", SDLK_CAPSLOCK, KMOD_NONE, std::nullopt},
};

class KeystrokeForKey : public testing::TestWithParam<KeyCase> {};

TEST_P(KeystrokeForKey, GivesTheKeyboardBiosEntry) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(keystrokeForKey(c.key, c.modifiers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeystrokeForKey, testing::ValuesIn(kKeyCases),
                         test::caseName<KeyCase>);

TEST(KeystrokeForKey, FunctionKeysF1ToF10AreScanCodes59To68) {
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(keystrokeForKey(SDLK_F1 + i, KMOD_NONE), (Keystroke{0, static_cast<uint8_t>(59 + i)}))
        << "F" << i + 1;
  }
}

// A scripted key and the same key pressed in the window reach the
// keyboard buffer as one and the same entry.
TEST(KeystrokeForKey, AgreesWithTheKeyScriptsNames) {
  const std::pair<const char*, SDL_Keycode> same_key[] = {
      {"Esc", SDLK_ESCAPE}, {"Enter", SDLK_RETURN},
      {"Tab", SDLK_TAB},    {"Backspace", SDLK_BACKSPACE},
      {"F1", SDLK_F1},      {"F11", SDLK_F11},
      {"F12", SDLK_F12},    {"Up", SDLK_UP},
      {"Home", SDLK_HOME},  {"PgDn", SDLK_PAGEDOWN},
      {"Ins", SDLK_INSERT}, {"Del", SDLK_DELETE},
  };
  for (const auto& [name, key] : same_key) {
    EXPECT_EQ(keystrokeForKey(key, KMOD_NONE), keystrokeNamed(name)) << name;
  }
}

struct ActionCase {
  const char* name = "";
  SDL_Keycode key = SDLK_UNKNOWN;
  uint16_t modifiers = KMOD_NONE;
  HostAction expected = HostAction::none;
};

const ActionCase kActionCases[] = {
    {"AltEnter", SDLK_RETURN, KMOD_LALT, HostAction::toggleFullscreen},
    {"RightAltEnter", SDLK_RETURN, KMOD_RALT, HostAction::toggleFullscreen},
    {"AltKeypadEnter", SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM, HostAction::toggleFullscreen},
    {"CtrlF5", SDLK_F5, KMOD_LCTRL, HostAction::screenshot},
    {"RightCtrlF5", SDLK_F5, KMOD_RCTRL | KMOD_CAPS, HostAction::screenshot},
    {"Enter", SDLK_RETURN, KMOD_NONE, HostAction::none},
    {"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, HostAction::none},
    {"F5", SDLK_F5, KMOD_NONE, HostAction::none},
    {"AltF5", SDLK_F5, KMOD_LALT, HostAction::none},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, HostAction::none},
};

class HostActionFor : public testing::TestWithParam<ActionCase> {};

TEST_P(HostActionFor, KeepsOnlyTheHostKeys) {
  const ActionCase& c = GetParam();
  EXPECT_EQ(hostActionFor(c.key, c.modifiers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, HostActionFor, testing::ValuesIn(kActionCases),
                         test::caseName<ActionCase>);

}  // namespace
}  // namespace morvo::host
