// End-to-end runs of the binary: the opening lines, the melt and the
// credits, the ways out and their exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/random_source.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/reference_font.hpp"

namespace morvo::test {
namespace {

constexpr double kTick = 65536.0 / 1193182.0;

struct Presentation {
  ScratchDirectory dir;
  BinaryRun run;
  std::vector<TraceEvent> trace;
  std::vector<Frame> frames;

  // `prepare` may change the data directory's files before the run.
  explicit Presentation(
      std::vector<std::string> extra = {},
      std::vector<std::string> environment = {"PATH=/usr/bin:/bin"},
      const std::function<void(const std::filesystem::path&)>& prepare = nullptr) {
    std::filesystem::create_directories(dir / "data");
    for (const char* name : {"brox.wav", "vok^49.gif"}) {
      std::filesystem::copy_file(shippedAsset(name), dir / "data" / name);
    }
    if (prepare) prepare(dir / "data");
    std::vector<std::string> args = headlessArgs(dir / "data", dir / "cap", dir / "trace.jsonl");
    args.insert(args.end(), extra.begin(), extra.end());
    run = runBinary(args, environment);
    trace = readTrace(dir / "trace.jsonl");
    if (std::filesystem::exists(dir / "cap" / "frames")) frames = framesOf(dir / "cap");
  }
  std::string endReason() const {
    return eventsNamed(trace, "end").back().at("reason").get<std::string>();
  }
  std::size_t count(const std::string& ev) const { return eventsNamed(trace, ev).size(); }
};

// The whole presentation with no key and no option of its own: one run,
// shared by the tests that only look at it.
const Presentation& plainRun() {
  static const Presentation run;
  return run;
}

struct Line {
  std::string text;
  int column, row;
  int final_colour;
  double pause_s;
  int lead_colour;
};
const Line kOpeningLines[] = {
    {" little known to the average man", 4, 5, 7, 0.8, 8},
    {" morvo is alive", 12, 7, 15, 0.8, 8},
    {" in las vegas", 13, 9, 7, 0.8, 8},
    {" as batman", 14, 11, 10, 1.0, 7},
    {" and he's damn funky!@#$", 7, 17, 9, 0.0, 7},
};

// The 16 standard colours (6-bit red, green, blue) that both modes' default
// palettes start with.
constexpr uint8_t kStandardColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// The screen with `lines` drawn in the BIOS font in their final colours,
// glyphs and colours known apart from the program's own tables.
Image expectedText(int width, int height, int cell_height, const std::vector<Line>& lines) {
  Image img{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width * height * 3), 0)};
  for (const Line& line : lines) {
    for (std::size_t k = 0; k < line.text.size(); ++k) {
      const std::vector<uint8_t> glyph =
          referenceGlyph(cell_height, static_cast<uint8_t>(line.text[k]));
      for (int y = 0; y < cell_height; ++y) {
        const uint8_t bits = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < 8; ++x) {
          if (!(bits & (0x80 >> x))) continue;
          const int px = (line.column - 1 + static_cast<int>(k)) * 8 + x;
          const int py = (line.row - 1) * cell_height + y;
          const uint8_t* c = kStandardColours[line.final_colour];
          uint8_t* p = &img.rgb[static_cast<std::size_t>((py * width + px) * 3)];
          p[0] = widen(c[0]);
          p[1] = widen(c[1]);
          p[2] = widen(c[2]);
        }
      }
    }
  }
  return img;
}

TEST(Presentation, RunsToTheEndAndStopsWhenNoKeyCanCome) {
  const Presentation& p = plainRun();
  EXPECT_EQ(p.run.exit_code, 0) << p.run.standard_error;
  EXPECT_EQ(p.endReason(), "eof");
  EXPECT_EQ(p.count("block"), 3000u);
  const auto modes = eventsNamed(p.trace, "mode");
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].at("mode"), "13h");
  EXPECT_EQ(modes[1].at("mode"), "12h");
  EXPECT_EQ(modes[2].at("mode"), "03h");
  EXPECT_EQ(bytesOf(eventsNamed(p.trace, "start")[0], "time_of_day").substr(0, 8), "12:00:00");
}

TEST(Presentation, MeltPositionsFollowTheRandomSourceFromTheTracedClockReadings) {
  const Presentation& p = plainRun();
  // The melt's own random source, drawn from the clock readings in order.
  app::randomState() = app::kRandomStartState;
  auto draw = [](float clock, int scale) {
    app::setRandomState(clock);
    return static_cast<int>(std::floor(static_cast<double>(app::nextRandom()) * scale));
  };
  const auto blocks = eventsNamed(p.trace, "block");
  ASSERT_EQ(blocks.size(), 3000u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const float first = blocks[i].at("clock")[0].get<float>();
    const float second = blocks[i].at("clock")[1].get<float>();
    ASSERT_EQ(blocks[i].at("step").get<std::size_t>(), i + 1);
    ASSERT_EQ(blocks[i].at("x").get<int>(), draw(first, 271)) << "step " << i + 1;
    ASSERT_EQ(blocks[i].at("y").get<int>(), draw(second, 150)) << "step " << i + 1;
  }
}

TEST(Presentation, OpeningLinesAreTypedOneStepPerTickWithTheirPauses) {
  const Presentation& p = plainRun();
  const auto prints = eventsNamed(p.trace, "print");
  double previous_close = -1;
  double previous_pause = 0;
  for (const Line& line : kOpeningLines) {
    std::vector<double> lead_times;
    double close_time = -1;
    for (const TraceEvent& e : prints) {
      if (e.at("row") != line.row || e.at("col") != line.column) continue;
      const std::string text = bytesOf(e, "text");
      ASSERT_EQ(line.text.rfind(text, 0), 0u) << text;
      const int colour = e.at("colour").get<int>();
      // Each step's lead print shows one more character.
      if (colour == line.lead_colour && text.size() == lead_times.size() + 1) {
        lead_times.push_back(timeOf(e));
      }
      if (text == line.text && colour == line.final_colour) {
        close_time = timeOf(e);
        break;
      }
    }
    ASSERT_EQ(lead_times.size(), line.text.size()) << line.text;
    for (std::size_t k = 1; k < lead_times.size(); ++k) {
      EXPECT_NEAR(lead_times[k] - lead_times[k - 1], kTick, 0.002) << line.text << " step " << k;
    }
    ASSERT_GT(close_time, 0) << line.text;
    EXPECT_NEAR(close_time - lead_times.back(), kTick, 0.002) << line.text;
    if (previous_close >= 0) {
      // The pause, then two steps that only wait before the first character.
      const double gap = lead_times.front() - previous_close;
      EXPECT_GE(gap, previous_pause + kTick) << line.text;
      EXPECT_LE(gap, previous_pause + 3 * kTick + 0.01) << line.text;
    }
    previous_close = close_time;
    previous_pause = line.pause_s;
  }
}

TEST(Presentation, FramesShowTheFiveLinesInTheirFinalColours) {
  const Presentation& p = plainRun();
  const auto clears = eventsNamed(p.trace, "clear");
  ASSERT_FALSE(clears.empty());
  const Frame before_picture = frameAt(p.frames, timeOf(clears[0]) - 0.001);
  const Image shown = readPng(before_picture.path);
  const std::vector<Line> lines(std::begin(kOpeningLines), std::end(kOpeningLines));
  const Image want = expectedText(320, 200, 8, lines);
  ASSERT_EQ(shown.width, 320);
  EXPECT_TRUE(shown == want) << before_picture.path;
}

uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The data of each chunk of a PNG file, by type, in file order.
std::multimap<std::string, std::vector<uint8_t>> chunksOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  std::multimap<std::string, std::vector<uint8_t>> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = bigEndianAt(file, at);
    if (at + 12 + length > file.size()) break;
    const auto data = file.begin() + static_cast<long>(at + 8);
    chunks.emplace(std::string(file.begin() + static_cast<long>(at + 4), data),
                   std::vector<uint8_t>(data, data + static_cast<long>(length)));
    at += 12 + length;
  }
  return chunks;
}

TEST(Presentation, FramesArePalettePicturesWhosePixelAspectShowsThemAtFourThree) {
  const Presentation& p = plainRun();
  std::map<std::pair<int, int>, int> sizes;
  for (const Frame& frame : p.frames) {
    const auto chunks = chunksOf(frame.path);
    ASSERT_EQ(chunks.count("IHDR"), 1u) << frame.path;
    const std::vector<uint8_t>& header = chunks.find("IHDR")->second;
    const int width = static_cast<int>(bigEndianAt(header, 0));
    const int height = static_cast<int>(bigEndianAt(header, 4));
    ++sizes[{width, height}];
    EXPECT_EQ(header[8], 8) << frame.path << ": bits per index";
    EXPECT_EQ(header[9], 3) << frame.path << ": a palette picture";
    ASSERT_EQ(chunks.count("PLTE"), 1u) << frame.path;
    ASSERT_EQ(chunks.count("pHYs"), 1u) << frame.path;
    const std::vector<uint8_t>& aspect = chunks.find("pHYs")->second;
    ASSERT_EQ(aspect.size(), 9u);
    // Pixels per unit across and down: 320x200 and 640x400 have pixels
    // 6 high for 5 wide, 640x480 square ones.
    const bool square = width == 640 && height == 480;
    EXPECT_EQ(bigEndianAt(aspect, 0), square ? 1u : 6u) << frame.path;
    EXPECT_EQ(bigEndianAt(aspect, 4), square ? 1u : 5u) << frame.path;
    EXPECT_EQ(aspect[8], 0) << frame.path << ": a unit of none";
  }
  EXPECT_GT((sizes[{320, 200}]), 100);
  EXPECT_GT((sizes[{640, 480}]), 10);
}

TEST(Presentation, PictureIsHeldSixSecondsBeforeTheFirstBlockMoves) {
  const Presentation& p = plainRun();
  const double first_block = timeOf(eventsNamed(p.trace, "block").front());
  // The held picture is the last frame written before the melt; it was
  // written at the first refresh after the decoding ended.
  const Frame held = frameAt(p.frames, first_block - 0.0005);
  const double hold_s = first_block - static_cast<double>(held.ms) / 1000.0;
  EXPECT_GE(hold_s, 6.0 - 1.0 / 70 - 0.01);
  EXPECT_LE(hold_s, 6.0 + kTick + 0.01);
}

TEST(Presentation, CreditsAreTypedIn640x480AndAKeyEndsTheRun) {
  const Presentation p({"--keys", "90:Enter"});
  EXPECT_EQ(p.run.exit_code, 0);
  EXPECT_EQ(p.endReason(), "normal");
  const auto keys = eventsNamed(p.trace, "key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].at("key"), nlohmann::json::array({13}));
  const auto modes = eventsNamed(p.trace, "mode");
  const Frame credits = frameAt(p.frames, timeOf(modes.back()) - 0.001);
  const Image shown = readPng(credits.path);
  const Image want =
      expectedText(640, 480, 16,
                   {{"pellix - tarnavelo - quaddle forty nine - brox", 10, 2, 9, 0, 7},
                    {" shameless promotion: JOIN VARN PELLIX NEEDS YOU!", 8, 4, 9, 0, 7}});
  ASSERT_EQ(shown.width, 640);
  EXPECT_TRUE(shown == want) << credits.path;
}

TEST(Presentation, TheFinalWaitTakesOnlyTheZeroOfAKeyWithoutACharacter) {
  const Presentation p({"--keys", "90:F1"});
  EXPECT_EQ(p.run.exit_code, 0);
  EXPECT_EQ(p.endReason(), "normal");
  const auto keys = eventsNamed(p.trace, "key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].at("key"), nlohmann::json::array({0}));
}

TEST(Presentation, EscapeEndsTheMeltAfterTheStepThatTakesIt) {
  struct Case {
    std::string keys;
    std::size_t steps;
  };
  for (const Case& c : {Case{"1:Esc", 1}, Case{"0.5:a,1:F1,2:Esc,3:b", 3}}) {
    const Presentation p({"--keys", c.keys});
    EXPECT_EQ(p.run.exit_code, 0) << c.keys;
    EXPECT_EQ(p.endReason(), "escape") << c.keys;
    EXPECT_EQ(p.count("block"), c.steps) << c.keys;
    for (const auto& m : eventsNamed(p.trace, "mode")) EXPECT_NE(m.at("mode"), "12h");
  }
}

TEST(Presentation, MeltLastsAFewSecondsAndTwiceAsFastAtSpeedTwo) {
  double length_s[2] = {0, 0};
  for (int speed = 1; speed <= 2; ++speed) {
    const Presentation full({"--speed", std::to_string(speed)});
    const auto blocks = eventsNamed(full.trace, "block");
    ASSERT_EQ(blocks.size(), 3000u);
    length_s[speed - 1] = timeOf(blocks.back()) - timeOf(blocks.front());
  }
  EXPECT_GT(length_s[0], 4.0);
  EXPECT_LT(length_s[0], 8.0);
  EXPECT_NEAR(length_s[1], length_s[0] / 2, 0.1);
}

TEST(ExitCodes, ByWayOut) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> extra;
    int exit_code;
    std::string reason;
    std::string message;
  };
  const Case cases[] = {
      {{"PATH=/bin", "BLASTER="}, {}, 1, "failure", "No BLASTER Environment Variable Set!"},
      {{"PATH=/bin", "BLASTER=A220 D99999"}, {}, 2, "error", "Overflow in module"},
      {{"PATH=/bin"}, {"--keys", "0:Esc"}, 0, "escape", ""},
  };
  for (const Case& c : cases) {
    const Presentation p(c.extra, c.environment);
    EXPECT_EQ(p.run.exit_code, c.exit_code) << c.message;
    EXPECT_EQ(p.endReason(), c.reason) << c.message;
    if (!c.message.empty()) {
      EXPECT_NE(p.run.standard_error.find(c.message), std::string::npos) << p.run.standard_error;
      ASSERT_EQ(p.count("message"), 1u);
    }
  }
}

TEST(Presentation, RedirectedStandardInputFeedsTheMeltsKeyChecks) {
  struct Case {
    std::string input;
    std::size_t steps;
    std::string reason;
  };
  for (const Case& c : {Case{"ab", 3, "eof"}, Case{"x\x1b", 2, "escape"}, Case{"", 1, "eof"}}) {
    ScratchDirectory input;
    input.write("stdin", c.input);
    const Presentation p({"--stdin", (input / "stdin").string()});
    EXPECT_EQ(p.run.exit_code, 0);
    EXPECT_EQ(p.endReason(), c.reason);
    EXPECT_EQ(p.count("block"), c.steps);
  }
}

struct NoDisplayCase {
  std::string name;
  std::vector<std::string> environment;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutADisplay, ItSaysSoAndRunsHeadlessWithACapture) {
  ScratchDirectory cwd;
  for (const char* name : {"brox.wav", "vok^49.gif"}) {
    std::filesystem::copy_file(shippedAsset(name), cwd / name);
  }
  const BinaryRun run = runBinary({"--keys", "0:Esc"}, GetParam().environment, cwd.path());
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(run.standard_error.find("no window"), std::string::npos) << run.standard_error;
  // The line names the capture by its full path: the person may not know
  // which directory the program was started from.
  const std::string full_path =
      (std::filesystem::canonical(cwd.path()) / "morvo-capture").string() + "/";
  EXPECT_NE(run.standard_error.find("capture in " + full_path), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
  EXPECT_FALSE(framesOf(cwd / "morvo-capture").empty());
  EXPECT_TRUE(std::filesystem::exists(cwd / "morvo-capture" / "audio.wav"));
}

// A variable set empty names nothing: SDL_VIDEODRIVER= is no driver asked
// for, and SDL's drivers that draw nowhere do not count as a display.
INSTANTIATE_TEST_SUITE_P(Presentation, WithoutADisplay,
                         ::testing::Values(NoDisplayCase{"NothingSet", {"PATH=/usr/bin:/bin"}},
                                           NoDisplayCase{
                                               "VideoDriverSetEmpty",
                                               {"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER="}}),
                         caseName<NoDisplayCase>);

TEST(Presentation, WithoutADisplayOrACaptureDirectoryItSaysSo) {
  ScratchDirectory cwd;
  for (const char* name : {"brox.wav", "vok^49.gif"}) {
    std::filesystem::copy_file(shippedAsset(name), cwd / name);
  }
  cwd.write("morvo-capture", std::string("a file, not a directory"));
  const BinaryRun run = runBinary({"--keys", "0:Esc"}, {"PATH=/usr/bin:/bin"}, cwd.path());
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string full_path = (std::filesystem::canonical(cwd.path()) / "morvo-capture").string();
  EXPECT_NE(run.standard_error.find("no capture: cannot write to " + full_path), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
  const std::vector<uint8_t> kept = cwd.read("morvo-capture");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "a file, not a directory");
}

TEST(Presentation, SoundFailureIsPrintedBelowTheFifthLineAtOnce) {
  const Presentation p({}, {"PATH=/bin", "BLASTER="});
  const auto prints = eventsNamed(p.trace, "print");
  ASSERT_GE(prints.size(), 2u);
  const TraceEvent& last_line = prints[prints.size() - 2];
  const TraceEvent& message = prints.back();
  EXPECT_EQ(bytesOf(last_line, "text"), " and he's damn funky!@#$");
  EXPECT_EQ(bytesOf(message, "text"), "No BLASTER Environment Variable Set!");
  EXPECT_EQ(message.at("row"), 18);
  EXPECT_EQ(message.at("col"), 1);
  EXPECT_EQ(message.at("colour"), 9);
  EXPECT_LT(timeOf(message) - timeOf(last_line), 0.01);
  EXPECT_EQ(p.count("clear"), 0u);  // no picture follows
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Presentation, PictureRejectionsArePrintedAtTheTopAndEndTheRun) {
  // A 2x1 picture with a two-colour map; each case spoils one field.
  const std::string good(
      "GIF87a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
      ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x4c\x01\x00;",
      35);
  struct Case {
    std::string name;
    std::function<std::string()> bytes;  // empty: no file at all
    std::string message;
  };
  const Case cases[] = {
      {"signature", [&] { return "GIF89a" + good.substr(6); }, "Not a GIF87a file."},
      {"missing", nullptr, "Not a GIF87a file."},
      {"reserved", [&] { return good.substr(0, 12) + "1" + good.substr(13); },
       "Bad screen descriptor."},
      {"trailer first", [&] { return good.substr(0, 19) + ";"; }, "Unknown extension type."},
      {"local map", [&] { return good.substr(0, 28) + "\x80" + good.substr(29); },
       "Can't handle local colormaps."},
  };
  for (const Case& c : cases) {
    const Presentation p({}, {"PATH=/bin"}, [&](const std::filesystem::path& data) {
      std::filesystem::remove(data / "vok^49.gif");
      if (c.bytes) writeFile(data / "vok^49.gif", c.bytes());
    });
    EXPECT_EQ(p.run.exit_code, 1) << c.name;
    EXPECT_EQ(p.endReason(), "failure") << c.name;
    EXPECT_NE(p.run.standard_error.find(c.message), std::string::npos) << c.name;
    const TraceEvent message = eventsNamed(p.trace, "print").back();
    EXPECT_EQ(bytesOf(message, "text"), c.message) << c.name;
    EXPECT_EQ(message.at("row"), 1) << c.name;
    EXPECT_EQ(message.at("col"), 1) << c.name;
    EXPECT_EQ(message.at("colour"), 9) << c.name;
    EXPECT_EQ(p.count("block"), 0u) << c.name;
    if (!c.bytes) {
      // The open made the missing file, empty.
      EXPECT_EQ(std::filesystem::file_size(p.dir / "data" / "vok^49.gif"), 0u);
    }
  }
}

TEST(DataFiles, WithoutADirectoryTheSearchPathFindsThem) {
  struct Case {
    std::string name;
    std::vector<std::string> in_current;  // shipped files copied to the current directory
    std::vector<std::string> extra;
    std::string notice;  // the line before any other; empty: none
    int exit_code;
    std::string reason;
  };
  const std::string shipped = (std::filesystem::path(MORVO_SOURCE_DIR) / "assets").string();
  const Case cases[] = {
      {"empty current directory",
       {},
       {},
       "morvo: no data files here; reading them from " + shipped,
       0,
       "escape"},
      {"current directory with both", {"brox.wav", "vok^49.gif"}, {}, "", 0, "escape"},
      {"current directory with the sound only", {"brox.wav"}, {}, "", 1, "failure"},
      {"named directory, searched nowhere else", {}, {"--dir", "."}, "", 1, "failure"},
  };
  for (const Case& c : cases) {
    ScratchDirectory cwd;
    ScratchDirectory out;
    for (const std::string& name : c.in_current) {
      std::filesystem::copy_file(shippedAsset(name), cwd / name);
    }
    std::vector<std::string> args = {"--headless",
                                     "--capture",
                                     (out / "cap").string(),
                                     "--trace",
                                     (out / "trace.jsonl").string(),
                                     "--keys",
                                     "0:Esc"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const BinaryRun run = runBinary(args, {"PATH=/usr/bin:/bin"}, cwd.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.standard_error;
    const std::vector<TraceEvent> trace = readTrace(out / "trace.jsonl");
    ASSERT_FALSE(trace.empty()) << c.name;
    EXPECT_EQ(eventsNamed(trace, "end").back().at("reason"), c.reason) << c.name;
    const std::string first_line = run.standard_error.substr(0, run.standard_error.find('\n'));
    if (c.notice.empty()) {
      EXPECT_EQ(run.standard_error.find("no data files here"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(first_line, c.notice) << c.name;
      // The shipped files played and showed; nothing was made here.
      EXPECT_GT(std::filesystem::file_size(out / "cap" / "audio.wav"), 44u) << c.name;
      EXPECT_EQ(eventsNamed(trace, "block").size(), 1u) << c.name;
      EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << c.name;
    }
  }
}

TEST(ExitCodes, UnusableOptionIsNamed) {
  const BinaryRun run = runBinary({"--speed", "fast"});
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.standard_error.find("--speed"), std::string::npos);
  const BinaryRun keys = runBinary({"--headless", "--keys", "1:x,oops"});
  EXPECT_EQ(keys.exit_code, 64);
  EXPECT_NE(keys.standard_error.find("oops"), std::string::npos);
}

// An option that would do nothing is refused with what it needs, and a
// value that looks like an option is not taken as one.
TEST(ExitCodes, OptionThatWouldDoNothingIsRefusedWithWhatItNeeds) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"frames a second without a recording",
       {"--headless", "--record-fps", "30"},
       "--record-fps needs --record"},
      {"frame size without a recording",
       {"--record-size", "640x480"},
       "--record-size needs --record"},
      {"full screen without a window",
       {"--headless", "--fullscreen"},
       "--fullscreen is for the window"},
      {"scale without a window", {"--scale", "2", "--headless"}, "--scale is for the window"},
      {"an option for a directory",
       {"--capture", "--headless"},
       "write --capture=--headless if it is the DIR"},
      {"an option for a file",
       {"--headless", "--trace", "--keys", "0:Esc"},
       "write --trace=--keys if it is the FILE"},
  };
  for (const Case& c : cases) {
    ScratchDirectory cwd;
    const BinaryRun run = runBinary(c.args, {"PATH=/usr/bin:/bin"}, cwd.path());
    EXPECT_EQ(run.exit_code, 64) << c.name;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << c.name << ": " << run.standard_error;
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos)
        << c.name << ": " << run.standard_error;
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << c.name << ": nothing is made";
  }
  ScratchDirectory cwd;
  const BinaryRun named = runBinary(
      {"--headless", "--dir", shippedAsset("").string(), "--keys", "0:Esc", "--capture=--odd"},
      {"PATH=/usr/bin:/bin"}, cwd.path());
  EXPECT_EQ(named.exit_code, 0) << named.standard_error;
  EXPECT_FALSE(framesOf(cwd / "--odd").empty()) << "--capture=--odd names a directory";
}

TEST(ExitCodes, StandardInputThatCannotBeReadIsRefusedBeforeTheRun) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "input");
  for (const std::string name : {"input", "missing"}) {
    std::vector<std::string> args = headlessArgs(dir.path(), dir / "cap", dir / "trace.jsonl");
    args.insert(args.end(), {"--stdin", (dir / name).string()});
    const BinaryRun run = runBinary(args);
    EXPECT_EQ(run.exit_code, 64) << name;
    EXPECT_NE(run.standard_error.find("--stdin: cannot read"), std::string::npos)
        << run.standard_error;
  }
}

TEST(Help, ListsTheOptionsAndTheVersion) {
  const BinaryRun help = runBinary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.standard_output.find("--start-time"), std::string::npos);
  const BinaryRun short_help = runBinary({"-h"});
  EXPECT_EQ(short_help.exit_code, 0);
  EXPECT_EQ(short_help.standard_output, help.standard_output);
  const BinaryRun version = runBinary({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.standard_output.rfind("morvo ", 0), 0u);
  // The licences of the program and of the fonts built into it.
  EXPECT_NE(version.standard_output.find("License GPL-2.0-or-later"), std::string::npos);
  EXPECT_NE(
      version.standard_output.find("console-data's fonts, licensed under\nthe GNU GPL version 2"),
      std::string::npos);
}

}  // namespace
}  // namespace morvo::test
