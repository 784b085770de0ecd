// End-to-end recordings of the binary, read back by FFmpeg's own command-line
// tools: the video holds the capture's pictures and the card's bytes at their
// emulated times, and the ways a recording is refused or cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/outputs/wav_file.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/tiny_file_system.hpp"
#include "support/unavailable.hpp"
#include "support/x_server.hpp"

namespace morvo::test {
namespace {

constexpr int kFps = 60;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr uint8_t kSilence = 0x80;
// How long a run that ends at the end of its input holds its last picture.
constexpr double kDefaultTail_s = 3;
// How far a byte may sit from the instant the card played it: the card
// reports its bytes in batches, a little after it played them.
constexpr double kAudioSlack_s = 0.002;

struct Tool {
  std::string output;
  std::string errors;
  int status = -1;
};

// Runs an FFmpeg tool through the shell; its standard output and standard
// error come back apart.
Tool runTool(const std::string& command, const std::filesystem::path& scratch) {
  const std::filesystem::path errors = scratch / "tool-errors.txt";
  Tool tool;
  FILE* pipe = popen((command + " 2>'" + errors.string() + "'").c_str(), "r");
  if (!pipe) return tool;
  char buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    tool.output.append(buffer, n);
  tool.status = pclose(pipe);
  std::ifstream e(errors);
  tool.errors.assign(std::istreambuf_iterator<char>(e), {});
  return tool;
}

std::string quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

// key=value lines of `ffprobe -of default=nw=1`, per stream in order.
std::vector<std::map<std::string, std::string>> probeStreams(const std::filesystem::path& file,
                                                             const std::string& extra,
                                                             const std::filesystem::path& scratch,
                                                             std::string* errors = nullptr) {
  const Tool probe = runTool("ffprobe -v error " + extra +
                                 " -show_entries stream=codec_type,codec_name,pix_fmt,width,"
                                 "height,r_frame_rate,sample_rate,channels,nb_read_frames"
                                 " -of default=nw=1 " +
                                 quoted(file),
                             scratch);
  if (errors) *errors = probe.errors;
  std::vector<std::map<std::string, std::string>> streams;
  std::istringstream lines(probe.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key == "codec_name") streams.emplace_back();
    if (!streams.empty()) streams.back()[key] = line.substr(eq + 1);
  }
  return streams;
}

double probeDuration(const std::filesystem::path& file, const std::filesystem::path& scratch) {
  const Tool probe = runTool(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(file), scratch);
  return std::stod(probe.output.empty() ? "0" : probe.output);
}

std::vector<uint8_t> bytesIn(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// DIR/data with copies of the shipped assets, for the presentation to read.
std::filesystem::path withShippedAssets(const ScratchDirectory& dir) {
  std::filesystem::create_directories(dir / "data");
  for (const char* asset : {"brox.wav", "vok^49.gif"}) {
    std::filesystem::copy_file(shippedAsset(asset), dir / "data" / asset);
  }
  return dir / "data";
}

// One headless run of the shipped assets with a capture, a trace and a
// recording to `name`.
struct Recording {
  ScratchDirectory dir;
  BinaryRun run;
  std::vector<TraceEvent> trace;
  std::filesystem::path file;

  explicit Recording(const std::string& name, std::vector<std::string> extra = {}) {
    file = dir / name;
    std::vector<std::string> args =
        headlessArgs(withShippedAssets(dir), dir / "cap", dir / "trace.jsonl");
    args.insert(args.end(), {"--record", file.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    run = runBinary(args);
    trace = readTrace(dir / "trace.jsonl");
  }
  double endTime() const { return timeOf(eventsNamed(trace, "end").back()); }
};

const Recording& mkvRun() {
  static const Recording run("melt.mkv");
  return run;
}

// A block the card played: when the DSP took the last byte of its length,
// and how many bytes it played.
struct Transfer {
  double start_s = 0;
  std::size_t length = 0;
};

// The DSP's commands in the trace: 40h sets the time constant, 14h plays a
// block whose length - 1 follows, low byte first.
std::vector<Transfer> transfersIn(const std::vector<TraceEvent>& trace, int& time_constant) {
  std::vector<std::pair<double, int>> written;
  for (const TraceEvent& e : eventsNamed(trace, "out")) {
    if (e.at("port") == "0x22C") {
      written.emplace_back(timeOf(e), std::stoi(e.at("value").get<std::string>(), nullptr, 16));
    }
  }
  std::vector<Transfer> transfers;
  for (std::size_t i = 0; i + 1 < written.size(); ++i) {
    if (written[i].second == 0x40) time_constant = written[i + 1].second;
    if (written[i].second == 0x14 && i + 2 < written.size()) {
      const auto length =
          static_cast<std::size_t>(written[i + 1].second | (written[i + 2].second << 8)) + 1;
      transfers.push_back({written[i + 2].first, length});
      i += 2;
    }
  }
  return transfers;
}

TEST(Recording, MkvHoldsLosslessVideoAndTheCardsBytesAtTheCardsRate) {
  const Recording& r = mkvRun();
  ASSERT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  const auto streams = probeStreams(r.file, "", r.dir.path());
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("codec_name"), "ffv1");
  EXPECT_EQ(streams[0].at("width"), std::to_string(kWidth));
  EXPECT_EQ(streams[0].at("height"), std::to_string(kHeight));
  EXPECT_EQ(streams[0].at("r_frame_rate"), "60/1");
  EXPECT_EQ(streams[1].at("codec_name"), "pcm_u8");
  EXPECT_EQ(streams[1].at("sample_rate"), "10989");
  EXPECT_EQ(streams[1].at("channels"), "1");
  // The run ends at the end of its input: the video holds the credits on.
  EXPECT_NEAR(probeDuration(r.file, r.dir.path()), r.endTime() + kDefaultTail_s, 1.0 / kFps);
  // The final line names the file, its length and its size.
  EXPECT_NE(r.run.standard_error.find("morvo: recorded " + r.file.string() + ": 34."),
            std::string::npos)
      << r.run.standard_error;
  EXPECT_NE(r.run.standard_error.find(" MB"), std::string::npos);
  EXPECT_NE(r.run.standard_error.find("recording " + r.file.string() + ": 10 s of about"),
            std::string::npos);
}

TEST(Recording, FrameInTheMiddleOfTheHoldIsTheCapturedPicturePixelForPixel) {
  const Recording& r = mkvRun();
  const double first_block = timeOf(eventsNamed(r.trace, "block").front());
  const Frame held = frameAt(framesOf(r.dir / "cap"), first_block - 0.0005);
  const Image source = readPng(held.path);
  ASSERT_EQ(source.width, 320);
  ASSERT_EQ(source.height, 200);
  const double middle_s = (static_cast<double>(held.ms) / 1000.0 + first_block) / 2;
  const int frame = static_cast<int>(middle_s * kFps);
  const Tool decoded =
      runTool("ffmpeg -v error -i " + quoted(r.file) + " -vf 'select=eq(n\\," +
                  std::to_string(frame) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
              r.dir.path());
  ASSERT_EQ(decoded.output.size(), static_cast<std::size_t>(kWidth * kHeight * 3))
      << decoded.errors;
  int differing = 0;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      // The centre of the source pixel in the frame: 4 across, 4.8 down.
      const int fx = static_cast<int>((x + 0.5) * kWidth / source.width);
      const int fy = static_cast<int>((y + 0.5) * kHeight / source.height);
      const auto at = static_cast<std::size_t>((fy * kWidth + fx) * 3);
      const auto from = static_cast<std::size_t>((y * source.width + x) * 3);
      for (std::size_t c = 0; c < 3; ++c) {
        if (static_cast<uint8_t>(decoded.output[at + c]) != source.rgb[from + c]) ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "frame " << frame << " against " << held.path;
}

TEST(Recording, SoundIsTheCapturedBytesEachAtItsEmulatedTimeAndSilenceBetween) {
  const Recording& r = mkvRun();
  const auto captured = host::readWav(readFile(r.dir / "cap" / "audio.wav"));
  ASSERT_TRUE(captured);
  const Tool decoded = runTool(
      "ffmpeg -v error -i " + quoted(r.file) + " -map 0:a -f u8 -c:a pcm_u8 -", r.dir.path());
  const std::vector<uint8_t> heard = bytesIn(decoded.output);
  ASSERT_FALSE(heard.empty()) << decoded.errors;
  const double rate = captured->format.rate_hz;
  EXPECT_NEAR(static_cast<double>(heard.size()) / rate, r.endTime() + kDefaultTail_s, 1.0 / kFps);

  int time_constant = -1;
  const std::vector<Transfer> transfers = transfersIn(r.trace, time_constant);
  ASSERT_GT(transfers.size(), 1u);
  ASSERT_EQ(time_constant, 0xA5);
  const double period_s = (256 - time_constant) / 1e6;
  const auto slack = static_cast<long>(kAudioSlack_s * rate);
  std::size_t played = 0;  // bytes of audio.wav placed so far
  std::size_t silent_from = 0;
  for (const Transfer& t : transfers) {
    ASSERT_LE(played + t.length, captured->data.size());
    const std::vector<uint8_t> block(captured->data.begin() + static_cast<long>(played),
                                     captured->data.begin() + static_cast<long>(played + t.length));
    const auto expected = static_cast<long>(std::floor((t.start_s + period_s) * rate));
    long found = -1;
    for (long at = std::max(0L, expected - slack); at <= expected + slack; ++at) {
      if (static_cast<std::size_t>(at) + t.length <= heard.size() &&
          std::equal(block.begin(), block.end(), heard.begin() + at)) {
        found = at;
        break;
      }
    }
    ASSERT_GE(found, 0) << "block at " << t.start_s << " s not within " << kAudioSlack_s
                        << " s of its time";
    for (auto i = static_cast<long>(silent_from); i < found; ++i) {
      ASSERT_EQ(heard[static_cast<std::size_t>(i)], kSilence) << "byte " << i << " while idle";
    }
    played += t.length;
    silent_from = static_cast<std::size_t>(found) + t.length;
  }
  EXPECT_EQ(played, captured->data.size());
  for (std::size_t i = silent_from; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], kSilence) << "byte " << i << " after the last block";
  }
}

TEST(Recording, Mp4HoldsH264AndAacAtSixtyFramesASecondAndPlaysWithoutAnError) {
  const Recording r("melt.mp4");
  ASSERT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  std::string errors;
  const auto streams = probeStreams(r.file, "-count_frames", r.dir.path(), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("codec_name"), "h264");
  EXPECT_EQ(streams[0].at("pix_fmt"), "yuv420p");
  EXPECT_EQ(streams[0].at("r_frame_rate"), "60/1");
  const auto frames = std::stol(streams[0].at("nb_read_frames"));
  EXPECT_NEAR(static_cast<double>(frames) / kFps, r.endTime() + kDefaultTail_s, 1.0 / kFps);
  EXPECT_EQ(streams[1].at("codec_name"), "aac");
  EXPECT_NEAR(probeDuration(r.file, r.dir.path()), r.endTime() + kDefaultTail_s, 1.0 / kFps);
}

TEST(Recording, EscapeCutsTheRecordingShortAndLeavesAValidFile) {
  const Recording r("cut.mkv", {"--keys", "1:Esc"});
  ASSERT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  EXPECT_EQ(eventsNamed(r.trace, "end").back().at("reason"), "escape");
  std::string errors;
  const auto streams = probeStreams(r.file, "-count_frames", r.dir.path(), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_EQ(streams.size(), 2u);
  const double length_s = static_cast<double>(std::stol(streams[0].at("nb_read_frames"))) / kFps;
  EXPECT_NEAR(length_s, r.endTime(), 1.0 / kFps);
  EXPECT_LT(length_s, 25.0);
}

// Frame `frame` of `file` as RGB bytes, width x height.
std::string decodedFrame(const std::filesystem::path& file, int frame,
                         const std::filesystem::path& scratch) {
  return runTool("ffmpeg -v error -i " + quoted(file) + " -vf 'select=eq(n\\," +
                     std::to_string(frame) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                 scratch)
      .output;
}

// Where the box of the picture sits in a frame: 4:3 frames are all
// picture, wider ones have it in the middle at their full height.
struct Box {
  int left = 0;
  int width = 0;
};

// Pixels of `decoded` (width x height) that are not `picture` scaled into
// `box` by nearest pixels, or not black outside it.
int differingPixels(const std::string& decoded, int width, int height, Box box,
                    const Image& picture) {
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)) *
                      3;
      const bool inside = x >= box.left && x < box.left + box.width;
      const auto from =
          inside ? (static_cast<std::size_t>(y * picture.height / height) *
                        static_cast<std::size_t>(picture.width) +
                    static_cast<std::size_t>((x - box.left) * picture.width / box.width)) *
                       3
                 : 0;
      for (std::size_t c = 0; c < 3; ++c) {
        const uint8_t expected = inside ? picture.rgb[from + c] : 0;
        if (static_cast<uint8_t>(decoded[at + c]) != expected) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

TEST(Recording, ARunEndedByItsInputHoldsTheCreditsForTheTail) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    double tail_s;  // the length beyond the run's end
    int width, height;
    Box box;
  };
  const Case cases[] = {
      {"default tail", {"--record-size", "320x240"}, kDefaultTail_s, 320, 240, {0, 320}},
      {"no tail", {"--record-size", "320x240", "--record-tail", "0"}, 0, 320, 240, {0, 320}},
      {"long tail", {"--record-size", "320x240", "--record-tail", "7.5"}, 7.5, 320, 240, {0, 320}},
      {"16:9 at 720 rows", {"--record-size", "1280x720"}, kDefaultTail_s, 1280, 720, {160, 960}},
      // A key after the credits ends the run, and its recording, there.
      {"ended by a key", {"--record-size", "320x240", "--keys", "33:Enter"}, 0, 320, 240, {0, 320}},
  };
  for (const Case& c : cases) {
    const Recording r("tail.mkv", c.args);
    ASSERT_EQ(r.run.exit_code, 0) << c.name << ": " << r.run.standard_error;
    const auto streams = probeStreams(r.file, "", r.dir.path());
    ASSERT_EQ(streams.size(), 2u) << c.name;
    EXPECT_EQ(streams[0].at("width"), std::to_string(c.width)) << c.name;
    EXPECT_EQ(streams[0].at("height"), std::to_string(c.height)) << c.name;
    const double length_s = probeDuration(r.file, r.dir.path());
    EXPECT_NEAR(length_s, r.endTime() + c.tail_s, 1.0 / kFps) << c.name;
    // The last frame shows the credits as they stood when they were done.
    const std::vector<Frame> frames = framesOf(r.dir / "cap");
    const auto credits = std::find_if(frames.rbegin(), frames.rend(),
                                      [](const Frame& f) { return readPng(f.path).height == 480; });
    ASSERT_NE(credits, frames.rend()) << c.name;
    const int last = static_cast<int>(std::lround(length_s * kFps)) - 1;
    const std::string decoded = decodedFrame(r.file, last, r.dir.path());
    ASSERT_EQ(decoded.size(),
              static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3)
        << c.name;
    EXPECT_EQ(differingPixels(decoded, c.width, c.height, c.box, readPng(credits->path)), 0)
        << c.name << ": frame " << last << " against " << credits->path;
  }
}

TEST(Recording, SixteenNineFramesForSharingPlayAtTheirSize) {
  const Recording r("wide.mp4", {"--record-size", "1920x1080", "--keys", "1:Esc"});
  ASSERT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  std::string errors;
  const auto streams = probeStreams(r.file, "-count_frames", r.dir.path(), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("width"), "1920");
  EXPECT_EQ(streams[0].at("height"), "1080");
  EXPECT_NEAR(probeDuration(r.file, r.dir.path()), r.endTime(), 1.0 / kFps);
}

// Each frame's checksum and each sound packet's, as FFmpeg decodes them.
std::string decodedChecksums(const std::filesystem::path& file,
                             const std::filesystem::path& scratch) {
  const Tool sums = runTool("ffmpeg -v error -i " + quoted(file) + " -f framemd5 -", scratch);
  std::string lines;
  std::istringstream in(sums.output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines += line + "\n";
  }
  return lines;
}

TEST(Recording, WithAWindowTheFileHoldsWhatItShowedOnEmulatedTime) {
  const XServer server(1024, 600);
  if (!server.running()) MORVO_UNAVAILABLE(server.whyNot());
  ScratchDirectory dir;
  const std::vector<std::string> args = {
      "--dir", withShippedAssets(dir).string(), "--keys", "0:Esc", "--start-time", "12:00:00"};
  auto with = [&args](std::vector<std::string> more) {
    more.insert(more.begin(), args.begin(), args.end());
    return more;
  };
  const BinaryRun windowed = runBinary(
      with({"--record", (dir / "window.mkv").string()}),
      {"PATH=/usr/bin:/bin", "DISPLAY=" + server.display(), "SDL_AUDIODRIVER=alsa",
       "AUDIODEV=morvo_no_such_pcm",
       "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"});
  const BinaryRun headless =
      runBinary(with({"--headless", "--record", (dir / "free.mkv").string()}));
  ASSERT_EQ(windowed.exit_code, 0) << windowed.standard_error;
  ASSERT_EQ(headless.exit_code, 0) << headless.standard_error;
  // Only a headless run says how far it has come.
  EXPECT_EQ(windowed.standard_error.find("recording "), std::string::npos);
  EXPECT_NE(windowed.standard_error.find("morvo: recorded "), std::string::npos);
  const std::string shown = decodedChecksums(dir / "window.mkv", dir.path());
  EXPECT_GT(std::count(shown.begin(), shown.end(), '\n'), 1000);
  EXPECT_TRUE(shown == decodedChecksums(dir / "free.mkv", dir.path()))
      << "the window's recording differs from the headless one";
}

TEST(Recording, AWriteErrorStopsTheRecordingAndTheRunGoesOn) {
  ScratchDirectory dir;
  std::filesystem::create_symlink("/dev/full", dir / "full.mkv");
  const BinaryRun run = runBinary({"--headless", "--dir", withShippedAssets(dir).string(), "--keys",
                                   "0:Esc", "--trace", (dir / "trace.jsonl").string(), "--record",
                                   (dir / "full.mkv").string()});
  EXPECT_EQ(run.exit_code, 74);
  EXPECT_NE(run.standard_error.find("full.mkv: cannot write: No space left on device"),
            std::string::npos)
      << run.standard_error;
  EXPECT_EQ(run.standard_error.find("morvo: recorded"), std::string::npos);
  EXPECT_EQ(eventsNamed(readTrace(dir / "trace.jsonl"), "end").back().at("reason"), "escape");
}

TEST(Recording, RefusedBeforeTheRunWithAMessageNamingWhatIsMissing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;  // FILE stands for the recording's path
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"unknown extension", {"--record", "FILE"}, "melt.avi", "\".avi\""},
      {"no extension", {"--record", "FILE"}, "melt", "without an extension"},
      {"missing directory", {"--record", "FILE"}, "missing/melt.mkv", std::strerror(ENOENT)},
      {"a directory", {"--record", "FILE"}, "data/shots.mkv", std::strerror(EISDIR)},
      {"odd frame size",
       {"--record", "FILE", "--record-size", "1281x961"},
       "m.mkv",
       "--record-size"},
      {"tail too long", {"--record", "FILE", "--record-tail", "61"}, "m.mkv", "--record-tail"},
      {"no frames", {"--record", "FILE", "--record-fps", "0"}, "m.mkv", "--record-fps"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir / "data" / "shots.mkv");
    dir.write("trace.jsonl", std::string("kept"));
    std::vector<std::string> args = {"--headless", "--dir", (dir / "data").string(), "--trace",
                                     (dir / "trace.jsonl").string()};
    for (const std::string& a : c.args) args.push_back(a == "FILE" ? (dir / c.file).string() : a);
    const BinaryRun run = runBinary(args);
    EXPECT_EQ(run.exit_code, 64) << c.name;
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos)
        << c.name << ": " << run.standard_error;
    EXPECT_EQ(dir.read("trace.jsonl"), bytesIn("kept")) << c.name << ": nothing is opened";
    if (c.file != "data/shots.mkv") {
      EXPECT_FALSE(std::filesystem::exists(dir / c.file)) << c.name;
    }
  }
}

bool traceHas(const std::filesystem::path& trace, const std::string& ev) {
  const std::vector<uint8_t> text = readFile(trace);
  const std::string wanted = "\"ev\":\"" + ev + "\"";
  return std::search(text.begin(), text.end(), wanted.begin(), wanted.end()) != text.end();
}

// A headless run that records to `video` and waits at the melt's first key
// check until the test stops it.
std::vector<std::string> waitingRecordingArgs(const ScratchDirectory& dir,
                                              const std::filesystem::path& video,
                                              const std::filesystem::path& trace) {
  std::vector<std::string> args = headlessArgs(withShippedAssets(dir), dir / "cap", trace);
  args.insert(args.end(), {"--stdin", "-", "--record", video.string(), "--record-size", "320x240"});
  return args;
}

struct EndCase {
  std::string name;
  int signal;
  bool whole;  // the video has its name; else only the partial file is left
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordingEnd : public ::testing::TestWithParam<EndCase> {};

// The file is written under a name of its own and takes its name only
// when whole: a player never meets a broken video under the name asked for.
TEST_P(RecordingEnd, OnlyAWholeVideoHasTheNameAskedFor) {
  const EndCase& c = GetParam();
  ScratchDirectory dir;
  const std::filesystem::path video = dir / "run.mkv";
  const std::filesystem::path partial = dir / "run.mkv.part";
  RunningBinary running(waitingRecordingArgs(dir, video, dir / "trace.jsonl"));
  ASSERT_TRUE(waitFor([&] { return traceHas(dir / "trace.jsonl", "block"); }))
      << "the run never waited";
  EXPECT_FALSE(std::filesystem::exists(video)) << "the video has its name before it is whole";
  EXPECT_TRUE(std::filesystem::exists(partial));
  running.signal(c.signal);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + c.signal) << run.standard_error;
  EXPECT_EQ(std::filesystem::exists(video), c.whole);
  EXPECT_EQ(std::filesystem::exists(partial), !c.whole);
  if (c.whole) {
    std::string errors;
    const auto streams = probeStreams(video, "-count_frames", dir.path(), &errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_GT(std::stol(streams[0].at("nb_read_frames")), kFps);
  }
}

INSTANTIATE_TEST_SUITE_P(Recording, RecordingEnd,
                         ::testing::Values(EndCase{"StoppedBySigterm", SIGTERM, true},
                                           EndCase{"KilledOutright", SIGKILL, false}),
                         caseName<EndCase>);

TEST(Recording, OneThatCannotBeWrittenIsRemovedAndAnOlderFileOfItsNameKept) {
  ScratchDirectory dir;
  const TinyFileSystem tiny(dir / "tiny");
  if (!tiny.mounted()) GTEST_SKIP() << "cannot mount a 300 KB tmpfs here: " << tiny.reason();
  dir.write("tiny/run.mkv", std::string("an older video"));
  const BinaryRun run = runBinary({"--headless", "--dir", withShippedAssets(dir).string(), "--keys",
                                   "0:Esc", "--trace", (dir / "trace.jsonl").string(), "--record",
                                   (dir / "tiny/run.mkv").string()});
  EXPECT_EQ(run.exit_code, 74) << run.standard_error;
  EXPECT_NE(
      run.standard_error.find("No space left on device; the recording stops, its file removed"),
      std::string::npos)
      << run.standard_error;
  EXPECT_EQ(readFile(dir / "tiny/run.mkv"), bytesIn("an older video"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tiny/run.mkv.part"));
}

TEST(Recording, OneThatAnotherRunningMorvoWritesIsRefused) {
  ScratchDirectory dir;
  const std::filesystem::path video = dir / "run.mkv";
  RunningBinary first(waitingRecordingArgs(dir, video, dir / "first.jsonl"));
  ASSERT_TRUE(waitFor([&] { return traceHas(dir / "first.jsonl", "block"); }))
      << "the run never waited";
  const BinaryRun second = runBinary({"--headless", "--dir", (dir / "data").string(), "--keys",
                                      "0:Esc", "--record", video.string()});
  EXPECT_EQ(second.exit_code, 64);
  EXPECT_NE(second.standard_error.find("another running morvo"), std::string::npos)
      << second.standard_error;
  first.signal(SIGTERM);
  EXPECT_EQ(first.finish().exit_code, 128 + SIGTERM);
  std::string errors;
  EXPECT_EQ(probeStreams(video, "-count_frames", dir.path(), &errors).size(), 2u);
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace morvo::test
