#include "host/web/query_arguments.hpp"

#include <gtest/gtest.h>

#include "host/cli/options.hpp"
#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

struct QueryCase {
  const char* name = "";
  QueryParameters query;
  std::vector<std::string> arguments;
};

const QueryCase kQueries[] = {
    {"Nothing", {}, {}},
    {"ValuesInline",
     {{"speed", "2"}, {"keys", "7.5:x,30:Esc"}},
     {"--speed=2", "--keys=7.5:x,30:Esc"}},
    {"NativeFlag", {{"no-sb", ""}}, {"--no-sb"}},
    {"PageFlags", {{"free", ""}, {"trace", ""}}, {"--headless", "--trace=/dev/morvo-trace"}},
    {"KeepsTheOrder",
     {{"sb-dma", "3"}, {"free", ""}, {"sb-port", "240"}, {"start-time", "10:00:00"}},
     {"--sb-dma=3", "--headless", "--sb-port=240", "--start-time=10:00:00"}},
    {"ValueWithEqualsSign", {{"keys", "1:="}}, {"--keys=1:="}},
    {"ViewAndEnd", {{"t", "19.9"}, {"until", "25"}}, {"--seek=19.9", "--until=25"}},
    {"ReplayFileIsTheScriptsToFetch", {{"replay-file", "run.json"}, {"free", ""}}, {"--headless"}},
};

class QueryArguments : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryArguments, StandForTheNativeArguments) {
  std::string error;
  const auto arguments = queryArguments(GetParam().query, error);
  ASSERT_TRUE(arguments) << error;
  EXPECT_EQ(*arguments, GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Query, QueryArguments, testing::ValuesIn(kQueries),
                         test::caseName<QueryCase>);

// What the native parser says about the arguments a query stands for.
std::string nativeVerdict(const QueryParameters& query) {
  std::string error;
  const auto arguments = queryArguments(query, error);
  if (!arguments) return "page: " + error;
  return parseOptions(*arguments, error) ? "accepted" : error;
}

TEST(QueryArguments, BadValuesGetTheNativeParsersMessages) {
  std::string expected;
  parseOptions({"--speed", "fast"}, expected);
  EXPECT_EQ(nativeVerdict({{"speed", "fast"}}), expected);
  parseOptions({"--speed"}, expected);
  EXPECT_EQ(nativeVerdict({{"speed", ""}}), expected);
  parseOptions({"--no-sb=1"}, expected);
  EXPECT_EQ(nativeVerdict({{"no-sb", "1"}}), expected);
  parseOptions({"--keys", "x"}, expected);
  EXPECT_EQ(nativeVerdict({{"keys", "x"}}), expected);
}

TEST(QueryArguments, ThePageOptionsParse) {
  std::string error;
  const auto arguments = queryArguments(
      {{"free", ""}, {"trace", ""}, {"speed", "1.5"}, {"no-sb", ""}, {"start-time", "1:02:03"}},
      error);
  ASSERT_TRUE(arguments);
  const auto options = parseOptions(*arguments, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->trace_file, kPageTraceDevice);
  EXPECT_EQ(options->speed, 1.5);
  EXPECT_FALSE(options->sound_card);
  EXPECT_DOUBLE_EQ(*options->start_seconds, 3723.0);
}

TEST(QueryArguments, ParametersThatAreNoPageOptionAreRefusedByName) {
  EXPECT_EQ(nativeVerdict({{"dir", "/etc"}}).rfind("page: unknown parameter: dir ", 0), 0u);
  EXPECT_EQ(nativeVerdict({{"capture", "x"}}).rfind("page: unknown parameter: capture ", 0), 0u);
  EXPECT_EQ(nativeVerdict({{"headless", ""}}).rfind("page: unknown parameter: headless ", 0), 0u);
  EXPECT_EQ(nativeVerdict({{"free", "1"}}), "page: parameter free takes no value");
  EXPECT_EQ(nativeVerdict({{"trace", "/tmp/t"}}), "page: parameter trace takes no value");
  EXPECT_EQ(nativeVerdict({{"a\nb", ""}}).rfind("page: unknown parameter: a\\nb ", 0), 0u);
  EXPECT_EQ(nativeVerdict({{"seek", "5"}}).rfind("page: unknown parameter: seek ", 0), 0u);
  EXPECT_EQ(nativeVerdict({{"replay-file", ""}}),
            "page: parameter replay-file needs the run file's address");
}

}  // namespace
}  // namespace morvo::host
