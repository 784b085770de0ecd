#include "host/cli/options.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "host/cli/key_script.hpp"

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
                        "1:x", "--dir", "d", "--no-sb"});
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
  EXPECT_FALSE(o->sound_card);
  const auto windowed = parse({"--scale", "2", "--fullscreen"});
  ASSERT_TRUE(windowed);
  EXPECT_EQ(windowed->scale, 2);
  EXPECT_TRUE(windowed->fullscreen);
}

TEST(Options, RecordingDefaultsAndValues) {
  const auto none = parse({"--record", "melt.mp4"});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->record.file, "melt.mp4");
  EXPECT_EQ(none->record.fps, 60);
  EXPECT_EQ(none->record.width, 1280);
  EXPECT_EQ(none->record.height, 960);
  const auto o = parse({"--record=a.mkv", "--record-fps", "25", "--record-size", "640x480"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->record.file, "a.mkv");
  EXPECT_EQ(o->record.fps, 25);
  EXPECT_EQ(o->record.width, 640);
  EXPECT_EQ(o->record.height, 480);
  EXPECT_DOUBLE_EQ(none->record.tail_s, 3);
  for (const auto& [size, width, height] : {std::tuple{"1920x1080", 1920, 1080},
                                            {"1280x720", 1280, 720},
                                            {"320x180", 320, 180},
                                            {"320x240", 320, 240},
                                            {"7680x4320", 7680, 4320}}) {
    const auto sized = parse({"--record=a.mkv", "--record-size", size});
    ASSERT_TRUE(sized) << size;
    EXPECT_EQ(sized->record.width, width) << size;
    EXPECT_EQ(sized->record.height, height) << size;
  }
  for (const auto& [tail, seconds] : {std::pair{"0", 0.0}, {"2.5", 2.5}, {"60", 60.0}}) {
    const auto tailed = parse({"--record=a.mkv", "--record-tail", tail});
    ASSERT_TRUE(tailed) << tail;
    EXPECT_DOUBLE_EQ(tailed->record.tail_s, seconds) << tail;
  }
}

TEST(Options, RefusedWithAMessageThatSaysWhatIsAllowed) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string free_ports = "free ports: 010, 022-071, 090-0B0, 0E0-3B7, 3CA-FF0";
  const std::string bad_size =
      "expected a 4:3 or 16:9 size with even sides, 320 to 7680 wide, e.g. 1280x960 or 1920x1080";
  const std::string bad_tail = "expected a number of seconds from 0 to 60";
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option: --frobnicate (see --help)"},
      {{"--scael", "2"}, "unknown option: --scael (did you mean --scale?)"},
      {{"--hedless"}, "unknown option: --hedless (did you mean --headless?)"},
      {{"--dri", "d"}, "unknown option: --dri (did you mean --dir?)"},
      {{"--fullscreen", "--sped=2"}, "unknown option: --sped=2 (did you mean --speed?)"},
      {{"-x"}, "unknown option: -x (see --help)"},
      {{"data"}, "unknown option: data (see --help)"},
      {{""}, "unknown option: \"\" (see --help)"},
      // A message stays one line whatever the argument holds.
      {{"--spe\ted"}, "unknown option: --spe\\ted (did you mean --speed?)"},
      {{"\n\x1b[2J"}, "unknown option: \\n\\x1B[2J (see --help)"},
      {{"--sb-port", "2\r2"}, "--sb-port 2\\r2: expected a hexadecimal port from 000 to FF0"},
      {{"--keys", "1:x\n"},
       "--keys 1:x\\n: bad key \"1:x\\n\" (expected T:KEY, e.g. 7.5:x or 30:Esc)"},
      {{"--capture"}, "option --capture needs DIR"},
      {{"--headless", "--start-time"}, "option --start-time needs HH:MM:SS[.ff]"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--speed", "0"}, "--speed 0: expected a number from 0.1 to 1000"},
      {{"--speed", "0.05"}, "--speed 0.05: expected a number from 0.1 to 1000"},
      {{"--speed", "fast"}, "--speed fast: expected a number from 0.1 to 1000"},
      {{"--speed=inf"}, "--speed inf: expected a number from 0.1 to 1000"},
      {{"--sb-port", "1220"}, "--sb-port 1220: expected a hexadecimal port from 000 to FF0"},
      {{"--sb-port", "zz"}, "--sb-port zz: expected a hexadecimal port from 000 to FF0"},
      {{"--sb-port", "-10"}, "--sb-port -10: expected a hexadecimal port from 000 to FF0"},
      {{"--sb-dma", "5"}, "--sb-dma 5: expected a whole number from 0 to 3"},
      {{"--sb-dma", "1.0"}, "--sb-dma 1.0: expected a whole number from 0 to 3"},
      {{"--scale", "0"}, "--scale 0: expected a whole number from 1 to 8"},
      {{"--scale", "9"}, "--scale 9: expected a whole number from 1 to 8"},
      {{"--scale", "0x2"}, "--scale 0x2: expected a whole number from 1 to 8"},
      {{"--start-time", "25:00:00"},
       "--start-time 25:00:00: expected a time of day from 00:00:00 to 23:59:59.99"},
      {{"--start-time", "12:00"},
       "--start-time 12:00: expected a time of day from 00:00:00 to 23:59:59.99"},
      {{"--capture="}, "option --capture needs DIR"},
      {{"--trace=", "--headless"}, "option --trace needs FILE"},
      {{"--trace", ""}, "--trace \"\": expected a file name"},
      {{"--keys", "1:x,2:Nope"},
       "--keys 1:x,2:Nope: bad key \"2:Nope\" (expected T:KEY, e.g. 7.5:x or 30:Esc)"},
      // A value given twice is checked both times.
      {{"--scale", "9", "--scale", "2"}, "--scale 9: expected a whole number from 1 to 8"},
      // The card's 16 ports may not meet a port the PC's own devices answer.
      {{"--sb-port", "0"},
       "--sb-port 0: the card's ports 000-00F meet the first DMA controller at 000-00F; " +
           free_ports},
      {{"--sb-port", "12"},
       "--sb-port 12: the card's ports 012-021 meet the interrupt controller at 020-021; " +
           free_ports},
      {{"--sb-port", "80"},
       "--sb-port 80: the card's ports 080-08F meet the DMA page registers at 081-08F; " +
           free_ports},
      {{"--sb-port", "0D0"},
       "--sb-port 0D0: the card's ports 0D0-0DF meet the second DMA controller at 0C0-0DF; " +
           free_ports},
      {{"--sb-port", "3C0"},
       "--sb-port 3C0: the card's ports 3C0-3CF meet the VGA DAC at 3C7-3C9; " + free_ports},
      {{"--record="}, "option --record needs FILE"},
      {{"--record", ""}, "--record \"\": expected a file name ending in .mp4, .mkv or .webm"},
      {{"--record-fps", "0"}, "--record-fps 0: expected a whole number from 1 to 240"},
      {{"--record-fps", "241"}, "--record-fps 241: expected a whole number from 1 to 240"},
      {{"--record-size", "1280x800"}, "--record-size 1280x800: " + bad_size},
      {{"--record-size", "1922x1081"}, "--record-size 1922x1081: " + bad_size},
      {{"--record-size", "7712x4338"}, "--record-size 7712x4338: " + bad_size},
      {{"--record-tail", "-1"}, "--record-tail -1: " + bad_tail},
      {{"--record-tail", "60.5"}, "--record-tail 60.5: " + bad_tail},
      {{"--record-tail", "nan"}, "--record-tail nan: " + bad_tail},
      {{"--record-tail", "3s"}, "--record-tail 3s: " + bad_tail},
      {{"--record-tail="}, "option --record-tail needs S"},
      {{"--record-size", "1282x961"}, "--record-size 1282x961: " + bad_size},
      {{"--record-size", "1284x963"}, "--record-size 1284x963: " + bad_size},
      {{"--record-size", "1280"}, "--record-size 1280: " + bad_size},
      {{"--record-size", "160x120"}, "--record-size 160x120: " + bad_size},
      {{"--record-size", "x960"}, "--record-size x960: " + bad_size},
      // An option that would do nothing says what it needs.
      {{"--record-fps", "30"}, "--record-fps needs --record"},
      {{"--record-size", "640x480", "--headless"}, "--record-size needs --record"},
      {{"--record-tail", "5"}, "--record-tail needs --record"},
      {{"--headless", "--fullscreen"},
       "--fullscreen is for the window and cannot be used with --headless"},
      {{"--scale", "2", "--headless"},
       "--scale is for the window and cannot be used with --headless"},
      // A value that looks like an option is not taken as one.
      {{"--capture", "--headless"},
       "option --capture needs DIR, and --headless looks like an option; write "
       "--capture=--headless if it is the DIR"},
      {{"--stdin", "-x"},
       "option --stdin needs FILE, and -x looks like an option; write --stdin=-x if it is the "
       "FILE"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, &error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

TEST(Options, CardPortsNextToThePCsOwnAreTaken) {
  for (const auto& [text, port] : std::vector<std::pair<std::string, int>>{{"010", 0x010},
                                                                           {"22", 0x022},
                                                                           {"071", 0x071},
                                                                           {"090", 0x090},
                                                                           {"0B0", 0x0B0},
                                                                           {"0e0", 0x0E0},
                                                                           {"220", 0x220},
                                                                           {"3B7", 0x3B7},
                                                                           {"3CA", 0x3CA},
                                                                           {"FF0", 0xFF0}}) {
    const auto o = parse({"--sb-port", text});
    ASSERT_TRUE(o) << text;
    EXPECT_EQ(o->sb_port, port) << text;
  }
}

TEST(Options, ShortHelpIsHelp) {
  const auto o = parse({"-h"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->help);
}

TEST(Options, HelpListsEveryOptionWithItsDefaultAndTheRules) {
  const std::string help = helpText();
  for (const char* line : {
           "  -h,--help ",       "  --version ",
           "  --headless ",      "  --capture DIR ",
           "  --trace FILE ",    "  --keys SCRIPT ",
           "  --stdin FILE ",    "  --start-time HH:MM:SS[.ff] ",
           "  --speed F ",       "  --sb-port HEX ",
           "  --sb-dma N ",      "  --no-sb ",
           "  --dir DIR ",       "  --fullscreen ",
           "  --scale N ",       "  --record FILE ",
           "  --record-fps N ",  "  --record-size WxH ",
           "  --record-tail S ",
       }) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  for (const char* fact : {
           "(free: 010, 022-071, 090-0B0, 0E0-3B7, 3CA-FF0) (default: 220)",
           "N from 1 to 8 (window host) (default: the largest that fits)",
           "(0 to 3) (default: 1)",
           "(0.1 to 1000) (default: 1)",
           "the shipped data directory",
           "PREFIX/share/morvo",
           "The window opens at the largest N x 640x480",
       }) {
    EXPECT_NE(help.find(fact), std::string::npos) << fact;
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
