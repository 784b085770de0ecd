#include "host/cli/key_script.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "host/cli/printable_text.hpp"
#include "machine/pc_keys.hpp"

namespace morvo::host {

namespace {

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
  return machine::pcKeyNamed(name);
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
      error = "bad key \"" + printable(pair) + "\" (expected T:KEY, e.g. 7.5:x or 30:Esc)";
      return std::nullopt;
    }
    entries.push_back({static_cast<machine::Nanoseconds>(std::llround(*seconds * 1e9)), *key});
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return entries;
}

}  // namespace morvo::host
