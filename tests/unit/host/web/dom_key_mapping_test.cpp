#include "host/web/dom_key_mapping.hpp"

#include <gtest/gtest.h>

#include "machine/pc_keys.hpp"
#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using machine::Keystroke;
using test::PrintTo;

struct DomCase {
  const char* name = "";
  const char* key = "";
  DomModifiers modifiers;
  std::optional<Keystroke> expected;
};

const DomModifiers kNone{};
const DomModifiers kShift{.shift = true};
const DomModifiers kCtrl{.ctrl = true};
const DomModifiers kAlt{.alt = true};
const DomModifiers kAltGr{.ctrl = true, .alt = true};
const DomModifiers kMeta{.meta = true};

const DomCase kDomCases[] = {
    {"Letter", "a", kNone, Keystroke{'a', 0}},
    {"ShiftedLetter", "A", kShift, Keystroke{'A', 0}},
    {"Space", " ", kNone, Keystroke{' ', 0}},
    {"Latin1Letter", "\xC3\xA9", kNone, Keystroke{130, 0}},
    {"AltGrCharacter", "@", kAltGr, Keystroke{'@', 0}},
    {"Escape", "Escape", kNone, Keystroke{27, 1}},
    {"Enter", "Enter", kNone, Keystroke{13, 28}},
    {"Backspace", "Backspace", kNone, Keystroke{8, 14}},
    {"Tab", "Tab", kNone, Keystroke{9, 15}},
    {"ShiftTab", "Tab", kShift, Keystroke{0, 15}},
    {"F1", "F1", kNone, Keystroke{0, 59}},
    {"F11", "F11", kNone, Keystroke{0, 133}},
    {"ShiftedArrow", "ArrowUp", kShift, Keystroke{0, 72}},
    {"PageDown", "PageDown", kNone, Keystroke{0, 81}},
    {"CtrlShortcut", "r", kCtrl, std::nullopt},
    {"AltShortcut", "d", kAlt, std::nullopt},
    {"MetaShortcut", "c", kMeta, std::nullopt},
    {"AltEnter", "Enter", kAlt, std::nullopt},
    {"AltGrNamedKey", "Home", kAltGr, std::nullopt},
    {"ModifierAlone", "Shift", kShift, std::nullopt},
    {"DeadKey", "Dead", kNone, std::nullopt},
    {"KeyThePcLacks", "AudioVolumeUp", kNone, std::nullopt},
    {"OutsideTheCodePage", "\xE2\x82\xAC", kNone, std::nullopt},
    {"Nothing", "", kNone, std::nullopt},
};

class KeystrokeForDomKey : public testing::TestWithParam<DomCase> {};

TEST_P(KeystrokeForDomKey, TypesAsTheWindowHostDoes) {
  EXPECT_EQ(keystrokeForDomKey(GetParam().key, GetParam().modifiers), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeystrokeForDomKey, testing::ValuesIn(kDomCases),
                         test::caseName<DomCase>);

TEST(KeystrokeForDomKey, EveryNamedPcKeyButSpaceHasABrowserName) {
  // Space has a character, so the browser names it by that.
  const char* const kBrowserNames[] = {
      "Escape",   "Backspace", "Tab",    "Enter",     "F1",         "F2",  "F3",
      "F4",       "F5",        "F6",     "F7",        "F8",         "F9",  "F10",
      "Home",     "ArrowUp",   "PageUp", "ArrowLeft", "ArrowRight", "End", "ArrowDown",
      "PageDown", "Insert",    "Delete", "F11",       "F12"};
  std::size_t named = 0;
  for (const machine::PcKey& key : machine::pcKeys()) {
    if (key.name == "Space") continue;
    ASSERT_LT(named, std::size(kBrowserNames));
    EXPECT_EQ(keystrokeForDomKey(kBrowserNames[named], {}), key.stroke) << key.name;
    ++named;
  }
  EXPECT_EQ(named, std::size(kBrowserNames));
}

}  // namespace
}  // namespace morvo::host
