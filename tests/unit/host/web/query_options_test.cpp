#include "host/web/query_options.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "host/cli/options.hpp"
#include "host/web/query_arguments.hpp"

namespace morvo::host {
namespace {

// What a page's run takes from its options.
std::string summary(const std::optional<HostOptions>& options, const std::string& error) {
  if (!options) return "refused: " + error;
  const HostOptions& o = *options;
  std::ostringstream text;
  text << "headless " << o.headless << " trace " << o.trace_file << " speed " << o.speed
       << " start " << (o.start_seconds ? *o.start_seconds : -1.0) << " card " << o.sound_card
       << " port " << o.sb_port << " dma " << o.sb_dma << " seek " << o.seek_ns << " until "
       << (o.until_ns ? *o.until_ns : -1) << " keys";
  for (const auto& key : o.keys) {
    text << ' ' << key.at << ':' << int{key.key.character} << '/' << int{key.key.scan_code};
  }
  return text.str();
}

constexpr std::array<const char*, 11> kNames{"speed",  "start-time", "keys",  "sb-port",
                                             "sb-dma", "no-sb",      "until", "t",
                                             "free",   "trace",      "dir"};
constexpr std::array<const char*, 24> kValues{
    "",      "2",         "fast", "10:00:00", "25:00:00", "1:x", "7.5:x,oops", "240",
    "1000",  "3",         "4",    "yes",      "=",        "1:=", "0.1",        "86401",
    "19.95", "1:02:03.4", "220",  "-1",       "1e3",      " 2",  "2:Esc,9:F1", "0"};

// Random page addresses, as the page hands them to its parser: both parsers
// give the same options, or refuse with the same message.
TEST(QueryOptions, AgreeWithTheCommandLinesParserOverGeneratedAddresses) {
  std::mt19937 random(20261225);
  std::uniform_int_distribution<std::size_t> count(0, 4);
  std::uniform_int_distribution<std::size_t> name(0, kNames.size() - 1);
  std::uniform_int_distribution<std::size_t> value(0, kValues.size() - 1);
  int refused = 0;
  for (int i = 0; i < 8000; ++i) {
    QueryParameters query;
    for (std::size_t n = count(random); n > 0; --n) {
      query.emplace_back(kNames[name(random)], kValues[value(random)]);
    }
    std::string error;
    const auto arguments = queryArguments(query, error);
    if (!arguments) continue;
    std::string native_error;
    std::string page_error;
    const std::string native = summary(parseOptions(*arguments, native_error), native_error);
    const std::string page = summary(parseQueryOptions(*arguments, page_error), page_error);
    if (native.rfind("refused", 0) == 0) ++refused;
    std::string shown;
    for (const std::string& argument : *arguments) shown += argument + ' ';
    ASSERT_EQ(page, native) << shown;
  }
  EXPECT_GT(refused, 500);
}

}  // namespace
}  // namespace morvo::host
