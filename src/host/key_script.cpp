#include "host/key_script.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace morvo::host {

namespace {

struct NamedKey {
  const char* name = nullptr;
  machine::Keystroke key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", {27, 0}},      {"Enter", {13, 0}}, {"Space", {32, 0}}, {"Tab", {9, 0}},
    {"Backspace", {8, 0}}, {"F1", {0, 59}},    {"F2", {0, 60}},    {"F3", {0, 61}},
    {"F4", {0, 62}},       {"F5", {0, 63}},    {"F6", {0, 64}},    {"F7", {0, 65}},
    {"F8", {0, 66}},       {"F9", {0, 67}},    {"F10", {0, 68}},   {"F11", {0, 133}},
    {"F12", {0, 134}},     {"Up", {0, 72}},    {"Down", {0, 80}},  {"Left", {0, 75}},
    {"Right", {0, 77}},    {"Home", {0, 71}},  {"End", {0, 79}},   {"PgUp", {0, 73}},
    {"PgDn", {0, 81}},     {"Ins", {0, 82}},   {"Del", {0, 83}},
};

std::optional<double> parseSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!(c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value > 1e7) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<machine::Keystroke> keystrokeNamed(const std::string& name) {
  if (name.size() == 1 && name[0] >= 0x21 && name[0] <= 0x7E) {
    return machine::Keystroke{static_cast<uint8_t>(name[0]), 0};
  }
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.key;
  }
  return std::nullopt;
}

std::optional<std::vector<machine::KeySchedule::Entry>> parseKeyScript(const std::string& script,
                                                                       std::string& error) {
  std::vector<machine::KeySchedule::Entry> entries;
  if (script.empty()) return entries;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = script.find(',', begin);
    const std::string pair =
        script.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    const std::size_t colon = pair.find(':');
    const auto seconds =
        colon == std::string::npos ? std::nullopt : parseSeconds(pair.substr(0, colon));
    const auto key =
        colon == std::string::npos ? std::nullopt : keystrokeNamed(pair.substr(colon + 1));
    if (!seconds || !key) {
      error = "bad key in --keys: \"" + pair + "\" (expected T:KEY, e.g. 7.5:x or 30:Esc)";
      return std::nullopt;
    }
    entries.push_back({static_cast<machine::Nanoseconds>(std::llround(*seconds * 1e9)), *key});
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return entries;
}

}  // namespace morvo::host
