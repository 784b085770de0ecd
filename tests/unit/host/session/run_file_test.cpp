#include "host/session/run_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

namespace morvo::host {
namespace {

RunFile played() {
  RunFile run;
  run.start_seconds = 36000.25;
  run.speed = 0.1;
  run.sb_port = 0x240;
  run.sb_dma = 3;
  run.blaster = "A240 \"I7\" \\D3\t";
  run.person = true;
  run.keys = {{.at = 3'000'000'001, .key = {'x', 45}}, {.at = 37'000'000'000, .key = {0, 59}}};
  run.end_ns = 40'123'456'789;
  run.end_cause = RunEndCause::quitKey;
  return run;
}

// The keys as time, character and scan code.
std::vector<std::tuple<int64_t, int, int>> codes(
    const std::vector<machine::KeySchedule::Entry>& keys) {
  std::vector<std::tuple<int64_t, int, int>> out;
  for (const auto& k : keys) out.emplace_back(k.at, k.key.character, k.key.scan_code);
  return out;
}

// The file that nlohmann's reader, an independent one, makes of a run file's
// text, with `field` set to `value`.
std::string edited(const std::string& field, const nlohmann::json& value) {
  nlohmann::json file = nlohmann::json::parse(writeRunFile(played()));
  file[nlohmann::json::json_pointer(field)] = value;
  return file.dump();
}

TEST(RunFile, ItsTextReadsBackAsTheRunAndAsJsonElsewhere) {
  const RunFile run = played();
  const std::string text = writeRunFile(run);
  std::string error;
  const auto read = readRunFile(text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->start_seconds, run.start_seconds);
  EXPECT_EQ(read->speed, run.speed);
  EXPECT_EQ(read->sb_port, run.sb_port);
  EXPECT_EQ(read->blaster, run.blaster);
  EXPECT_EQ(codes(read->keys), codes(run.keys));
  EXPECT_EQ(read->end_ns, run.end_ns);
  EXPECT_EQ(read->end_cause, run.end_cause);

  const nlohmann::json other = nlohmann::json::parse(text);
  EXPECT_EQ(other["format"], "morvo-run");
  EXPECT_EQ(other["speed"].get<double>(), 0.1);
  EXPECT_EQ(other["blaster"], *run.blaster);
  EXPECT_EQ(other["sb_port"], "240");
  EXPECT_EQ(other["keys"][1]["key"], nlohmann::json::array({0, 59}));
  EXPECT_EQ(other["end"]["cause"], "quit");
  // Written by another writer, the same file reads the same.
  const auto again = readRunFile(other.dump(2), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(codes(again->keys), codes(run.keys));
  EXPECT_EQ(again->blaster, run.blaster);
}

struct BadFile {
  const char* name = "";
  std::string text;
  std::string message;
};

TEST(RunFile, ABadFileIsRefusedWithALineNamingWhatIsWrong) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const BadFile cases[] = {
      {"Empty", "", "not a run file: not JSON"},
      {"Cut", writeRunFile(played()).substr(0, 40), "not a run file: not JSON"},
      {"TrailingComma", "[1,]", "not a run file: not JSON"},
      {"BadEscape", "{\"format\": \"\\x\"}", "not a run file: not JSON"},
      {"LoneSurrogate", "{\"format\": \"\\ud800\"}", "not a run file: not JSON"},
      {"LeadingZero", "{\"version\": 01}", "not a run file: not JSON"},
      {"TooDeep", deep, "not a run file: not JSON"},
      {"MoreAfterIt", writeRunFile(played()) + "{}", "not a run file: not JSON"},
      {"NoObject", "[]", "not a run file: expected one JSON object"},
      {"ForeignFormat", edited("/format", "other"), "field format: expected \"morvo-run\""},
      {"LaterVersion", edited("/version", 2),
       "field version: 2 is newer than this morvo reads (1)"},
      {"VersionNotWhole", edited("/version", 1.5), "field version: expected a whole number"},
      {"SpeedOutOfRange", edited("/speed", 2000), "field speed: expected a number in range"},
      {"PortNotHex", edited("/sb_port", "xyz"),
       "field sb_port: expected a hexadecimal port such as \"220\" whose 16 ports the PC leaves "
       "free"},
      {"KeyOfOneCode", edited("/keys/1/key", nlohmann::json::array({1})),
       "field keys[1].key: expected [character, scan code]"},
      {"KeyCodeTooLarge", edited("/keys/0/key/1", 256),
       "field keys[0].key[1]: expected a whole number from 0 to 255"},
      {"HugeTime", edited("/end/t_ns", 1e30), "field end.t_ns: expected a whole number"},
      {"UnknownCause", edited("/end/cause", "bored"),
       "field end.cause: expected program, closed, quit, signal, display-lost or until"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(readRunFile(c.text, error));
    EXPECT_EQ(error, c.message);
  }
  nlohmann::json missing = nlohmann::json::parse(writeRunFile(played()));
  missing.erase("person");
  std::string error;
  EXPECT_FALSE(readRunFile(missing.dump(), error));
  EXPECT_EQ(error, "field person is missing");
}

}  // namespace
}  // namespace morvo::host
