#include "host/session/run_file.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "host/session/json_value.hpp"
#include "machine/board_ports.hpp"
#include "machine/sound_blaster.hpp"

namespace morvo::host {

namespace {

constexpr const char* kFormat = "morvo-run";
// A run file's times lie within one emulated day.
constexpr machine::Nanoseconds kLatest_ns = 86'400 * machine::kNanosecondsPerSecond;
constexpr double kSecondsADay = 86'400;

constexpr std::array<std::pair<RunEndCause, const char*>, 6> kCauses = {{
    {RunEndCause::program, "program"},
    {RunEndCause::windowClosed, "closed"},
    {RunEndCause::quitKey, "quit"},
    {RunEndCause::signal, "signal"},
    {RunEndCause::displayLost, "display-lost"},
    {RunEndCause::until, "until"},
}};

using Json = JsonValue;

// A field that cannot be used: its path and what it should be.
struct BadField {
  std::string message;
};

// Field names are views of their text: the strings of a message are made
// only when it is said.
[[noreturn]] void bad(std::string_view field, std::string_view expected) {
  throw BadField{"field " + std::string(field) + ": expected " + std::string(expected)};
}

const Json& member(const Json& object, std::string_view path, const char* name) {
  const Json* found = object.find(name);
  if (!found) throw BadField{"field " + std::string(path) + name + " is missing"};
  return *found;
}

int64_t integer(const Json& value, std::string_view field, int64_t least, int64_t most) {
  if (!value.isInteger()) bad(field, "a whole number");
  const int64_t n = value.integer();
  if (n < least || n > most) {
    bad(field, "a whole number from " + std::to_string(least) + " to " + std::to_string(most));
  }
  return n;
}

double number(const Json& value, std::string_view field, double least, double most) {
  if (!value.isNumber()) bad(field, "a number");
  const double n = value.number();
  if (!std::isfinite(n) || n < least || n > most) bad(field, "a number in range");
  return n;
}

bool flag(const Json& value, std::string_view field) {
  if (!value.isBoolean()) bad(field, "true or false");
  return value.boolean();
}

std::string text(const Json& value, std::string_view field) {
  if (!value.isString()) bad(field, "a string");
  return value.text();
}

RunEndCause causeNamed(const std::string& name, std::string_view field) {
  for (const auto& [cause, cause_name] : kCauses) {
    if (name == cause_name) return cause;
  }
  bad(field, "program, closed, quit, signal, display-lost or until");
}

machine::KeySchedule::Entry keyAt(const Json& entry, const std::string& field) {
  if (!entry.isObject()) bad(field, "an object with t_ns and key");
  const Json& codes = member(entry, field + ".", "key");
  if (!codes.isArray() || codes.size() != 2) bad(field + ".key", "[character, scan code]");
  return {.at = integer(member(entry, field + ".", "t_ns"), field + ".t_ns", 0, kLatest_ns),
          .key = {.character = static_cast<uint8_t>(integer(codes[0], field + ".key[0]", 0, 255)),
                  .scan_code = static_cast<uint8_t>(integer(codes[1], field + ".key[1]", 0, 255))}};
}

RunFile runOf(const Json& file) {
  if (!file.isObject()) throw BadField{"not a run file: expected one JSON object"};
  if (text(member(file, "", "format"), "format") != kFormat) bad("format", "\"morvo-run\"");
  const int64_t version = integer(member(file, "", "version"), "version", 1, INT32_MAX);
  if (version > RunFile::kVersion) {
    throw BadField{"field version: " + std::to_string(version) +
                   " is newer than this morvo reads (" + std::to_string(RunFile::kVersion) + ")"};
  }
  RunFile run;
  run.start_seconds =
      number(member(file, "", "start_seconds"), "start_seconds", 0, kSecondsADay - 0.01);
  run.speed = number(member(file, "", "speed"), "speed", 0.1, 1000);
  run.sound_card = flag(member(file, "", "sound_card"), "sound_card");
  const std::string port = text(member(file, "", "sb_port"), "sb_port");
  const bool hex = !port.empty() && port.size() <= 3 &&
                   std::all_of(port.begin(), port.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  const unsigned parsed_port = hex ? static_cast<unsigned>(std::stoul(port, nullptr, 16)) : 0;
  // The card's 16 ports, as the options take them: free of the PC's own.
  const unsigned last_port = parsed_port + machine::SoundBlaster::kPortSpan - 1;
  if (!hex || last_port > 0xFFF || machine::boardPortsMeeting(parsed_port, last_port)) {
    bad("sb_port", "a hexadecimal port such as \"220\" whose 16 ports the PC leaves free");
  }
  run.sb_port = static_cast<int>(parsed_port);
  run.sb_dma = static_cast<int>(integer(member(file, "", "sb_dma"), "sb_dma", 0, 3));
  const Json& blaster = member(file, "", "blaster");
  if (!blaster.isNull()) run.blaster = text(blaster, "blaster");
  run.person = flag(member(file, "", "person"), "person");
  const Json& keys = member(file, "", "keys");
  if (!keys.isArray()) bad("keys", "an array");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    run.keys.push_back(keyAt(keys[i], "keys[" + std::to_string(i) + "]"));
  }
  const Json& end = member(file, "", "end");
  if (!end.isObject()) bad("end", "an object with t_ns and cause");
  run.end_ns = integer(member(end, "end.", "t_ns"), "end.t_ns", 0, kLatest_ns);
  run.end_cause = causeNamed(text(member(end, "end.", "cause"), "end.cause"), "end.cause");
  return run;
}

// Numbers as the file gives them back exactly.
std::string exactNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

const char* runEndCauseName(RunEndCause cause) {
  for (const auto& [known, name] : kCauses) {
    if (known == cause) return name;
  }
  return "program";
}

std::string writeRunFile(const RunFile& run) {
  char port[8];
  std::snprintf(port, sizeof port, "%X", static_cast<unsigned>(run.sb_port));
  std::string out = "{\n \"format\": ";
  out += jsonQuoted(kFormat);
  out += ",\n \"version\": ";
  out += std::to_string(RunFile::kVersion);
  out += ",\n \"start_seconds\": ";
  out += exactNumber(run.start_seconds);
  out += ",\n \"speed\": ";
  out += exactNumber(run.speed);
  out += ",\n \"sound_card\": ";
  out += run.sound_card ? "true" : "false";
  out += ",\n \"sb_port\": ";
  out += jsonQuoted(port);
  out += ",\n \"sb_dma\": ";
  out += std::to_string(run.sb_dma);
  out += ",\n \"blaster\": ";
  out += run.blaster ? jsonQuoted(*run.blaster) : "null";
  out += ",\n \"person\": ";
  out += run.person ? "true" : "false";
  out += ",\n \"keys\": [";
  const char* separator = "\n";
  for (const auto& entry : run.keys) {
    char key[80];
    std::snprintf(key, sizeof key, "%s  {\"t_ns\": %lld, \"key\": [%d, %d]}", separator,
                  static_cast<long long>(entry.at), entry.key.character, entry.key.scan_code);
    out += key;
    separator = ",\n";
  }
  out += run.keys.empty() ? "]" : "\n ]";
  out += ",\n \"end\": {\"t_ns\": ";
  out += std::to_string(run.end_ns);
  out += ", \"cause\": ";
  out += jsonQuoted(runEndCauseName(run.end_cause));
  out += "}\n}\n";
  return out;
}

std::optional<RunFile> readRunFile(const std::string& text, std::string& error) {
  const std::optional<Json> file = parseJson(text);
  if (!file) {
    error = "not a run file: not JSON";
    return std::nullopt;
  }
  try {
    return runOf(*file);
  } catch (const BadField& e) {
    error = e.message;
    return std::nullopt;
  }
}

}  // namespace morvo::host
