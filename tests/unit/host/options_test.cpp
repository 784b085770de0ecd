#include "host/options.hpp"

#include <gtest/gtest.h>

#include "host/key_script.hpp"

namespace morvo::host {
namespace {

std::optional<HostOptions> parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = parseOptions(args, e);
  if (error) *error = e;
  return o;
}

TEST(Options, DefaultsAndValues) {
  const auto none = parse({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->headless);
  EXPECT_EQ(none->speed, 1.0);
  EXPECT_EQ(none->sb_port, 0x220);
  EXPECT_EQ(none->sb_dma, 1);
  EXPECT_TRUE(none->sound_card);

  const auto o = parse({"--headless", "--capture", "c", "--trace=t.jsonl", "--speed", "2",
                        "--sb-port", "240", "--sb-dma", "3", "--start-time", "23:59:59.5", "--keys",
                        "1:x", "--dir", "d", "--scale", "2", "--no-sb"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->capture_dir, "c");
  EXPECT_EQ(o->trace_file, "t.jsonl");
  EXPECT_EQ(o->speed, 2.0);
  EXPECT_EQ(o->sb_port, 0x240);
  EXPECT_EQ(o->sb_dma, 3);
  EXPECT_DOUBLE_EQ(*o->start_seconds, 86399.5);
  EXPECT_EQ(o->keys.size(), 1u);
  EXPECT_EQ(o->dir, "d");
  EXPECT_EQ(o->scale, 2);
  EXPECT_FALSE(o->sound_card);
}

TEST(Options, RefusedWithAMessageNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--capture"}, "--capture"},
      {{"--speed", "0"}, "--speed"},
      {{"--speed", "0.05"}, "--speed"},
      {{"--sb-port", "1220"}, "--sb-port"},
      {{"--speed", "fast"}, "--speed"},
      {{"--sb-port", "zz"}, "--sb-port"},
      {{"--sb-dma", "5"}, "--sb-dma"},
      {{"--start-time", "25:00:00"}, "--start-time"},
      {{"--start-time", "12:00"}, "--start-time"},
      {{"--scale", "0"}, "--scale"},
      {{"--headless=yes"}, "--headless"},
      {{"--keys", "1:x,2:Nope"}, "2:Nope"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

TEST(Options, HelpListsEveryOption) {
  const std::string help = helpText();
  for (const char* name : {"--headless", "--capture", "--trace", "--keys", "--stdin",
                           "--start-time", "--speed", "--sb-port", "--sb-dma", "--no-sb", "--dir",
                           "--fullscreen", "--scale", "--help", "--version"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

TEST(KeyScript, ParsesTimesAndKeyNames) {
  std::string error;
  const auto keys = parseKeyScript("7.5:x,30:Esc,41.2:Enter,0:F1,1:F12,2::,3:Space", error);
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->size(), 7u);
  EXPECT_EQ((*keys)[0].at, 7'500'000'000);
  EXPECT_EQ((*keys)[0].key, (machine::Keystroke{'x', 0}));
  EXPECT_EQ((*keys)[1].key, (machine::Keystroke{27, 1}));
  EXPECT_EQ((*keys)[2].key, (machine::Keystroke{13, 28}));
  EXPECT_EQ((*keys)[3].key, (machine::Keystroke{0, 59}));
  EXPECT_EQ((*keys)[4].key, (machine::Keystroke{0, 134}));
  EXPECT_EQ((*keys)[5].key, (machine::Keystroke{':', 0}));
  EXPECT_EQ((*keys)[6].key, (machine::Keystroke{' ', 57}));
}

TEST(KeyScript, MalformedPairsAreNamed) {
  for (const std::string bad :
       {"x", "1:", ":x", "-1:x", "1:xy", "1:esc", "1e3:x", "1:x,", ",1:x"}) {
    std::string error;
    EXPECT_FALSE(parseKeyScript(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace morvo::host
