#include "host/inspect/trace_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/outputs/trace_writer.hpp"
#include "support/case_name.hpp"
#include "support/scratch_directory.hpp"
#include "unit/host/inspect/headless_run.hpp"

namespace morvo::host {
namespace {

using machine::TraceEvent;
using test::PrintTo;

std::string written(const std::vector<TraceEvent>& events) {
  test::ScratchDirectory dir;
  {
    TraceWriter writer;
    EXPECT_TRUE(writer.open((dir / "t.jsonl").string()));
    for (const TraceEvent& e : events) writer.event(e);
  }
  return test::textOf(dir / "t.jsonl");
}

// Every kind with the values that are hard to write: byte strings with
// quotes, controls and high bytes, single-precision clocks, the largest
// port and count, microsecond times. Reads fold as the file folds them,
// keeping the first read's time.
TEST(TraceReader, ReadsBackEveryKindTheWriterWrites) {
  const std::vector<TraceEvent> events = {
      {0, TraceEvent::Start{"23:59:59.99"}},
      {1'000, TraceEvent::Mode{0x13}},
      {2'000, TraceEvent::Clear{}},
      {3'000, TraceEvent::Print{-1, 80, 255, "say \"hi\"\\\x01\x7F\xE9/", false}},
      {4'000, TraceEvent::Out{0xFFFF, 0xFF}},
      {5'000, TraceEvent::In{.port = 0x22E, .value = 0, .count = 1}},
      {5'001'000, TraceEvent::In{.port = 0x22E, .value = 0, .count = 18'000'000'000'000ull}},
      {6'000, TraceEvent::Open{"vok^49.gif", 1}},
      {7'000, TraceEvent::Block{3000, 270, 149, 43200.0546875f, 1e-7f}},
      {8'000, TraceEvent::Key{{0, 59}}},
      {9'000, TraceEvent::Key{{}}},
      {10'000, TraceEvent::Message{"Bad Wave File Format"}},
      {86'399'999'999'000, TraceEvent::End{"signal"}},
  };
  std::string error;
  const auto read = readTrace(written(events), error);
  ASSERT_TRUE(read) << error;
  std::vector<TraceEvent> expected = events;
  expected[5].what = TraceEvent::In{.port = 0x22E, .value = 0, .count = 18'000'000'000'001ull};
  expected.erase(expected.begin() + 6);
  EXPECT_EQ(*read, expected);
}

// The shipped run's trace reads back into the very events the writer was
// given, but for the reads it folds.
TEST(TraceReader, ReadsTheShippedRunsTraceAsItsEvents) {
  struct Kept : machine::TraceSink {
    std::vector<TraceEvent> events;
    void event(const TraceEvent& e) override {
      TraceEvent kept = e;
      kept.t = e.t / 1000 * 1000;
      if (auto* in = std::get_if<TraceEvent::In>(&kept.what)) {
        in->every_ns = 0;
        auto* last = events.empty() ? nullptr : std::get_if<TraceEvent::In>(&events.back().what);
        if (last && last->port == in->port && last->value == in->value) {
          last->count += in->count;
          return;
        }
      }
      events.push_back(kept);
    }
  } kept;
  test::ScratchDirectory dir;
  test::runHeadless(std::filesystem::path(MORVO_SOURCE_DIR) / "assets", {"--keys", "40:Enter"},
                    dir / "trace.jsonl", {&kept});
  std::string error;
  const auto read = readTrace(test::textOf(dir / "trace.jsonl"), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->size(), kept.events.size());
  EXPECT_TRUE(*read == kept.events);
}

TEST(TraceReader, TakesLinesEndedByCrLfAndALastLineWithoutItsEnd) {
  std::string error;
  const auto read = readTrace(
      "{\"t\":0.000000,\"ev\":\"start\",\"time_of_day\":\"12:00:00.00\"}\r\n"
      " { \"ev\" : \"end\" , \"reason\":\"eof\", \"t\": 1.5 } ",
      error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[1], (TraceEvent{1'500'000'000, TraceEvent::End{"eof"}}));
}

struct BadTrace {
  std::string name;
  std::string text;
  std::string error;
};

const std::string kStart = R"({"t":0.000000,"ev":"start","time_of_day":"12:00:00.00"})"
                           "\n";

const BadTrace kBadTraces[] = {
    {"empty", "", "line 1: an empty file, not a trace"},
    {"plain_text", "hello\n", "line 1: not JSON: expected an object at column 1"},
    {"foreign_json_lines", "{\"name\":\"x\",\"version\":1}\n", "line 1: no \"t\""},
    {"no_start", R"({"t":0.000000,"ev":"clear"})", "line 1: a trace begins with start"},
    {"unknown_event", kStart + R"({"t":1.0,"ev":"warp"})",
     "line 2: \"ev\" is not an event of the trace"},
    {"event_not_a_string", kStart + R"({"t":1.0,"ev":7})",
     "line 2: \"ev\" is not an event of the trace"},
    {"empty_line", kStart + "\n" + kStart, "line 2: an empty line"},
    {"unfinished", kStart + R"({"t":1.0,"ev":"cl)",
     "line 2: not JSON: an unfinished string at column 18"},
    {"more_after_the_object", kStart + R"({"t":1.0,"ev":"clear"} x)",
     "line 2: not JSON: more after the object at column 24"},
    {"nested_object", kStart + R"({"t":1.0,"ev":"clear","x":{}})",
     "line 2: not JSON: a nested object at column 27"},
    {"beyond_a_byte", kStart + R"({"t":1.0,"ev":"message","text":"\u0100"})",
     "line 2: not JSON: a character beyond \\u00FF at column 39"},
    {"raw_control", kStart + "{\"t\":1.0,\"ev\":\"message\",\"text\":\"\t\"}",
     "line 2: not JSON: a control character in a string at column 33"},
    {"leading_zero", kStart + R"({"t":01.0,"ev":"clear"})",
     "line 2: not JSON: a number with a leading zero at column 7"},
    {"field_twice", kStart + R"({"t":1.0,"ev":"clear","t":2.0})", "line 2: \"t\" twice"},
    {"no_time", kStart + R"({"ev":"clear"})", "line 2: no \"t\""},
    {"negative_time", kStart + R"({"t":-1.0,"ev":"clear"})", "line 2: t is not a time in seconds"},
    {"time_with_exponent", kStart + R"({"t":1e3,"ev":"clear"})",
     "line 2: t is not a time in seconds"},
    {"time_past_nanoseconds", kStart + R"({"t":1.0000000001,"ev":"clear"})",
     "line 2: t is not a time in seconds"},
    {"time_too_large", kStart + R"({"t":99999999999,"ev":"clear"})",
     "line 2: t is not a time in seconds"},
    {"time_as_text", kStart + R"({"t":"1.0","ev":"clear"})", "line 2: t is not a time in seconds"},
    {"earlier_line",
     kStart + R"({"t":2.0,"ev":"clear"})"
              "\n"
              R"({"t":1.0,"ev":"clear"})",
     "line 3: earlier than the line before"},
    {"missing_field",
     kStart + R"({"t":1.0,"ev":"print","col":1,"colour":7,"text":"x","line_end":true})",
     "line 2: print without \"row\""},
    {"unknown_field", kStart + R"({"t":1.0,"ev":"clear","x":1})",
     "line 2: clear has no field \"x\""},
    {"unknown_field_of_a_newline_and_a_high_byte",
     kStart + "{\"t\":1.0,\"ev\":\"clear\",\"a\\nb\xE9\":1}",
     "line 2: clear has no field \"a\\u000Ab\\u00E9\""},
    {"unknown_field_with_a_long_name",
     kStart + R"({"t":1.0,"ev":"clear",")" + std::string(1000, 'n') + R"(":1})",
     "line 2: clear has no field \"" + std::string(32, 'n') + "\"..."},
    {"number_as_text",
     kStart + R"({"t":1.0,"ev":"print","row":"5","col":1,"colour":7,"text":"x","line_end":true})",
     "line 2: row is not a number"},
    {"fraction_for_a_whole_number", kStart + R"({"t":1.0,"ev":"open","name":"a","number":1.5})",
     "line 2: number is not a whole number"},
    {"whole_number_too_large", kStart + R"({"t":1.0,"ev":"open","name":"a","number":3000000000})",
     "line 2: number is not a whole number"},
    {"flag_as_number",
     kStart + R"({"t":1.0,"ev":"print","row":5,"col":1,"colour":7,"text":"x","line_end":1})",
     "line 2: line_end is not true or false"},
    {"port_too_large", kStart + R"({"t":1.0,"ev":"out","port":"0x10000","value":"0x0"})",
     "line 2: port is not a hex number up to 0xFFFF"},
    {"value_without_0x", kStart + R"({"t":1.0,"ev":"out","port":"0x22C","value":"14"})",
     "line 2: value is not a hex number up to 0xFF"},
    {"value_not_hex", kStart + R"({"t":1.0,"ev":"out","port":"0x22C","value":"0xG"})",
     "line 2: value is not a hex number up to 0xFF"},
    {"no_count", kStart + R"({"t":1.0,"ev":"in","port":"0x22C","value":"0x0"})",
     "line 2: in without \"count\""},
    {"count_zero", kStart + R"({"t":1.0,"ev":"in","port":"0x22C","value":"0x0","count":0})",
     "line 2: count is not a count of 1 or more"},
    {"count_negative", kStart + R"({"t":1.0,"ev":"in","port":"0x22C","value":"0x0","count":-3})",
     "line 2: count is not a count of 1 or more"},
    {"mode_without_h", kStart + R"({"t":1.0,"ev":"mode","mode":"13"})",
     "line 2: mode is not two hex digits and h"},
    {"one_clock_reading", kStart + R"({"t":1.0,"ev":"block","step":1,"x":0,"y":0,"clock":[1.5]})",
     "line 2: clock is not two numbers"},
    {"clock_overflows", kStart + R"({"t":1.0,"ev":"block","step":1,"x":0,"y":0,"clock":[1e99,1]})",
     "line 2: clock is not two finite numbers"},
    {"clock_of_strings", kStart + R"({"t":1.0,"ev":"block","step":1,"x":0,"y":0,"clock":["a"]})",
     "line 2: not JSON: an array of other than numbers at column 53"},
    {"key_code_too_large", kStart + R"({"t":1.0,"ev":"key","key":[0,256]})",
     "line 2: key is not a list of codes from 0 to 255"},
    {"key_code_fraction", kStart + R"({"t":1.0,"ev":"key","key":[1.5]})",
     "line 2: key is not a list of codes from 0 to 255"},
};

class BadTraces : public testing::TestWithParam<BadTrace> {};

TEST_P(BadTraces, GiveOneLineNamingTheFirstBadLine) {
  std::string error;
  EXPECT_FALSE(readTrace(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, BadTraces, testing::ValuesIn(kBadTraces), test::caseName<BadTrace>);

}  // namespace
}  // namespace morvo::host
