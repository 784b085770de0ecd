// End-to-end runs of the binary around its outputs: no output may be a file
// the run reads, nothing is opened before every option is good, write
// failures are said and end with 74, a stop signal or a kill leaves whole
// files, and a capture directory serves one run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "host/outputs/wav_file.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/tiny_file_system.hpp"
#include "support/unavailable.hpp"

namespace morvo::test {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& path) {
  const std::vector<uint8_t> bytes = bytesOf(path);
  return {bytes.begin(), bytes.end()};
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Scratch : ShippedDataScratch {
  std::vector<std::string> args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = headlessArgs(data(), capture(), trace());
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

// audio.wav is whole: its header counts the bytes that follow it, and
// they are the samples of `sound` (the shipped one unless said), all of
// them (the sound has played before the melt).
void expectWholeWav(const fs::path& path, const fs::path& sound = shippedAsset("brox.wav")) {
  const std::vector<uint8_t> file = bytesOf(path);
  ASSERT_GE(file.size(), host::kWavHeaderBytes) << path;
  const auto wav = host::readWav(file);
  ASSERT_TRUE(wav) << path;
  const std::size_t data_bytes = wav->data.size();
  const auto header = host::wavHeader(wav->format, static_cast<uint32_t>(data_bytes));
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin())) << path;
  EXPECT_EQ(file.size() - host::kWavHeaderBytes - data_bytes, data_bytes % 2)
      << "the header counts every byte that follows it";
  const auto played = host::readWav(bytesOf(sound));
  ASSERT_TRUE(played);
  EXPECT_TRUE(wav->data == played->data) << "the capture lost samples";
}

bool traceHas(const fs::path& trace, const std::string& ev) {
  return textOf(trace).find("\"ev\":\"" + ev + "\"") != std::string::npos;
}

struct SameFileCase {
  std::string name;
  // Makes the case's files in the scratch directory; returns the extra
  // arguments, the output as named on the command line and the input's name.
  std::function<std::vector<std::string>(const Scratch&)> prepare;
  std::string output;
  std::string input;
};

void PrintTo(const SameFileCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputOnAnInput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(OutputOnAnInput, IsRefusedBeforeAnythingIsWritten) {
  const SameFileCase& c = GetParam();
  Scratch s;
  const std::vector<std::string> extra = c.prepare(s);
  std::vector<std::string> args = {"--headless", "--dir", s.data().string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::vector<uint8_t> picture = bytesOf(s.data() / "vok^49.gif");
  const std::vector<uint8_t> sound = bytesOf(s.data() / "brox.wav");
  const BinaryRun run = runBinary(args);
  EXPECT_EQ(run.exit_code, 64) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find((s.dir / c.output).string()), std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find(c.input), std::string::npos) << run.standard_error;
  EXPECT_EQ(bytesOf(s.data() / "vok^49.gif"), picture);
  EXPECT_EQ(bytesOf(s.data() / "brox.wav"), sound);
  EXPECT_FALSE(fs::exists(s.dir / "cap")) << "nothing is made before the run";
}

const SameFileCase kSameFileCases[] = {
    {"TraceOnThePicture",
     [](const Scratch& s) {
       return std::vector<std::string>{"--trace", (s.data() / "vok^49.gif").string()};
     },
     "data/vok^49.gif", "vok^49.gif"},
    {"TraceOnTheSound",
     [](const Scratch& s) {
       return std::vector<std::string>{"--trace", (s.data() / "brox.wav").string()};
     },
     "data/brox.wav", "brox.wav"},
    {"TraceOnAHardLinkToTheSound",
     [](const Scratch& s) {
       fs::create_hard_link(s.data() / "brox.wav", s.dir / "link.wav");
       return std::vector<std::string>{"--trace", (s.dir / "link.wav").string()};
     },
     "link.wav", "brox.wav"},
    {"TraceOnASymbolicLinkToThePicture",
     [](const Scratch& s) {
       fs::create_symlink(s.data() / "vok^49.gif", s.dir / "link.gif");
       return std::vector<std::string>{"--trace", (s.dir / "link.gif").string()};
     },
     "link.gif", "vok^49.gif"},
    {"TraceOnTheStandardInputFile",
     [](const Scratch& s) {
       s.dir.write("keys", std::string("ab"));
       return std::vector<std::string>{"--stdin", (s.dir / "keys").string(), "--trace",
                                       (s.dir / "keys").string()};
     },
     "keys", "--stdin"},
    {"TraceWhereTheMissingPictureWouldBeMade",
     [](const Scratch& s) {
       fs::remove(s.data() / "vok^49.gif");
       return std::vector<std::string>{"--trace", (s.data() / "vok^49.gif").string()};
     },
     "data/vok^49.gif", "vok^49.gif"},
    {"CaptureWhoseAudioIsTheSound",
     [](const Scratch& s) {
       fs::create_directories(s.dir / "used");
       fs::create_hard_link(s.data() / "brox.wav", s.dir / "used" / "audio.wav");
       return std::vector<std::string>{"--capture", (s.dir / "used").string()};
     },
     "used/audio.wav", "brox.wav"},
    // A change of the card's format would write audio-3.wav.
    {"CaptureWhoseLaterAudioIsThePicture",
     [](const Scratch& s) {
       fs::create_directories(s.dir / "used");
       fs::create_symlink(s.data() / "vok^49.gif", s.dir / "used" / "audio-3.wav");
       return std::vector<std::string>{"--capture", (s.dir / "used").string()};
     },
     "used/audio-3.wav", "vok^49.gif"},
    {"RecordingOnAHardLinkToTheSound",
     [](const Scratch& s) {
       fs::create_hard_link(s.data() / "brox.wav", s.dir / "run.mp4");
       return std::vector<std::string>{"--record", (s.dir / "run.mp4").string()};
     },
     "run.mp4", "brox.wav"},
    {"TraceOnTheCapturesAudio",
     [](const Scratch& s) {
       return std::vector<std::string>{"--capture", (s.dir / "cap").string(), "--trace",
                                       (s.dir / "cap" / "audio.wav").string()};
     },
     "cap/audio.wav", "--trace"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, OutputOnAnInput, ::testing::ValuesIn(kSameFileCases),
                         caseName<SameFileCase>);

// Every name in the scratch directory, with a file's size and a hash of its
// bytes, to see that a refused run changed nothing there.
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (!entry.is_regular_file() || entry.is_symlink()) {
      names[name] = "";
      continue;
    }
    const std::string bytes = textOf(entry.path());
    names[name] = std::to_string(bytes.size()) + " bytes, hash " +
                  std::to_string(std::hash<std::string>{}(bytes));
  }
  return names;
}

struct RefusalCase {
  std::string name;
  // Makes the case's files; returns the arguments after the common ones.
  std::function<std::vector<std::string>(const Scratch&)> prepare;
  // What the one line says; it ends with the system's reason where the
  // system gave one.
  std::string message;
  std::string reason;
  std::vector<std::string> environment = {};
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedRun : public ::testing::TestWithParam<RefusalCase> {};

// Every check that can fail, the opening of each output included, comes
// before an output is emptied or made.
TEST_P(RefusedRun, SaysWhyInOneLineAndChangesNoFile) {
  const RefusalCase& c = GetParam();
  Scratch s;
  s.dir.write("kept.jsonl", std::string("the file named as the trace"));
  std::vector<std::string> args = {"--headless",
                                   "--dir",
                                   s.data().string(),
                                   "--capture",
                                   s.capture().string(),
                                   "--trace",
                                   (s.dir / "kept.jsonl").string()};
  const std::vector<std::string> extra = c.prepare(s);
  args.insert(args.end(), extra.begin(), extra.end());
  // A FIFO named as an output has a reader, so that opening it goes ahead.
  const int reader = ::open((s.dir / "fifo.mp4").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const std::map<std::string, std::string> before = listing(s.dir.path());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  const BinaryRun run = runBinary(args, environment);
  if (reader >= 0) ::close(reader);
  EXPECT_EQ(run.exit_code, 64) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
  if (!c.reason.empty()) {
    EXPECT_TRUE(run.standard_error.ends_with(": " + c.reason + "\n")) << run.standard_error;
  }
  EXPECT_EQ(listing(s.dir.path()), before) << "the refused run changed a file";
}

const RefusalCase kRefusalCases[] = {
    {"CaptureThatCannotBeMade",
     [](const Scratch&) {
       return std::vector<std::string>{"--capture", "/proc/nope"};
     },
     "--capture: cannot write to /proc/nope", std::strerror(ENOENT)},
    {"CaptureWithFrames",
     [](const Scratch& s) {
       fs::create_directories(s.dir / "used" / "frames");
       s.dir.write("used/frames/00000000.png", std::string("a frame of another run"));
       return std::vector<std::string>{"--capture", (s.dir / "used").string()};
     },
     "already holds frames", ""},
    {"MissingStandardInput",
     [](const Scratch& s) {
       return std::vector<std::string>{"--stdin", (s.dir / "missing").string()};
     },
     "--stdin: cannot read", std::strerror(ENOENT)},
    {"StandardInputThatIsADirectory",
     [](const Scratch& s) {
       return std::vector<std::string>{"--stdin", s.data().string()};
     },
     "--stdin: cannot read", std::strerror(EISDIR)},
    {"TraceInAMissingDirectory",
     [](const Scratch& s) {
       return std::vector<std::string>{"--trace", (s.dir / "missing" / "t.jsonl").string()};
     },
     "--trace: cannot write", std::strerror(ENOENT)},
    {"TraceUnderProc",
     [](const Scratch&) {
       return std::vector<std::string>{"--trace", "/proc/nope/x"};
     },
     "--trace: cannot write /proc/nope/x", std::strerror(ENOENT)},
    {"TraceWithANameTooLong",
     [](const Scratch& s) {
       return std::vector<std::string>{"--trace", (s.dir / std::string(300, 't')).string()};
     },
     "--trace: cannot write", std::strerror(ENAMETOOLONG)},
    {"DataDirectoryWithAPathTooLong",
     [](const Scratch&) {
       return std::vector<std::string>{"--dir", std::string(5000, 'd')};
     },
     "--dir: cannot read", std::strerror(ENAMETOOLONG)},
    {"RecordingThatIsTheCaptureDirectory",
     [](const Scratch& s) {
       return std::vector<std::string>{"--capture", (s.dir / "c.mkv").string(), "--record",
                                       (s.dir / "c.mkv").string()};
     },
     "is the directory of --capture", ""},
    {"RecordingThroughADanglingLink",
     [](const Scratch& s) {
       fs::create_symlink(s.dir / "nowhere" / "r.mkv", s.dir / "dangling.mkv");
       return std::vector<std::string>{"--record", (s.dir / "dangling.mkv").string()};
     },
     "--record: cannot write", std::strerror(ENOENT)},
    {"RecordingUnderProc",
     [](const Scratch&) {
       return std::vector<std::string>{"--record", "/proc/r.mkv"};
     },
     "--record: cannot write /proc/r.mkv", std::strerror(ENOENT)},
    {"Mp4IntoAFifo",
     [](const Scratch& s) {
       mkfifo((s.dir / "fifo.mp4").c_str(), 0600);
       return std::vector<std::string>{"--record", (s.dir / "fifo.mp4").string()};
     },
     "FIFO", ""},
    {"EncoderThatCannotOpen",
     [](const Scratch& s) {
       return std::vector<std::string>{"--record", (s.dir / "r.mp4").string()};
     },
     "cannot open the libx264 encoder",
     "",
     // x264 cannot open without its threads, and keeps what it took.
     {"LD_PRELOAD=" MORVO_SCARCE_RESOURCES, "SCARCE_THREADS=none",
      "ASAN_OPTIONS=verify_asan_link_order=0",
      "LSAN_OPTIONS=print_suppressions=0:suppressions=" MORVO_SOURCE_DIR "/tests/lsan.supp"}},
};

INSTANTIATE_TEST_SUITE_P(Outputs, RefusedRun, ::testing::ValuesIn(kRefusalCases),
                         caseName<RefusalCase>);

TEST(Outputs, ATraceThatCannotBeWrittenIsSaidOnceAndTheRunGoesOnToExit74) {
  Scratch s;
  std::vector<std::string> args = headlessArgs(s.data(), s.capture(), "/dev/full");
  args.insert(args.end(), {"--keys", "90:Enter"});
  const BinaryRun run = runBinary(args);
  EXPECT_EQ(run.exit_code, 74) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find("/dev/full"), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find(std::strerror(ENOSPC)), std::string::npos);
  // The run went on to its end: the capture holds the credits too.
  EXPECT_GE(framesOf(s.capture()).size(), 100u);
  expectWholeWav(s.capture() / "audio.wav");
}

TEST(Outputs, AFullFileSystemStopsEachOutputOnceAndLeavesWholeFiles) {
  Scratch s;
  const TinyFileSystem tiny(s.dir / "tiny");
  if (!tiny.mounted()) MORVO_UNAVAILABLE("cannot mount a 300 KB tmpfs here: " << tiny.reason());
  const fs::path capture = s.dir / "tiny" / "cap";
  const fs::path trace = s.dir / "tiny" / "trace.jsonl";
  std::vector<std::string> args = headlessArgs(s.data(), capture, trace);
  args.insert(args.end(), {"--keys", "90:Enter"});
  const BinaryRun run = runBinary(args);
  EXPECT_EQ(run.exit_code, 74) << run.standard_error;
  EXPECT_EQ(run.standard_error.find("libpng"), std::string::npos) << run.standard_error;
  EXPECT_LE(lineCount(run.standard_error), 2u) << "one line for each output at most";
  EXPECT_NE(run.standard_error.find("morvo: capture: cannot write " + capture.string()),
            std::string::npos)
      << run.standard_error;
  for (const Frame& f : framesOf(capture)) {
    EXPECT_GT(readPng(f.path).width, 0) << f.path << " is no whole PNG";
  }
  // What audio.wav holds is counted by its header.
  if (fs::exists(capture / "audio.wav")) {
    const std::vector<uint8_t> file = bytesOf(capture / "audio.wav");
    const auto wav = host::readWav(file);
    ASSERT_TRUE(wav);
    const auto header = host::wavHeader(wav->format, static_cast<uint32_t>(wav->data.size()));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    EXPECT_LE(file.size() - host::kWavHeaderBytes - wav->data.size(), 1u);
  }
  readTrace(trace);  // fails the test on a line that was cut
}

struct StopSignal {
  std::string name;
  int number;
};

void PrintTo(const StopSignal& c, std::ostream* os) {
  *os << c.name;
}

class StopSignals : public ::testing::TestWithParam<StopSignal> {};

TEST_P(StopSignals, FinishTheOutputsEndTheTraceAndExitWith128PlusTheSignal) {
  const StopSignal& c = GetParam();
  Scratch s;
  // With its standard input an open pipe, the run waits at the melt's
  // first key check until it is stopped.
  RunningBinary running(s.args({"--stdin", "-"}));
  ASSERT_TRUE(waitFor([&] { return traceHas(s.trace(), "block"); })) << "the run never waited";
  running.signal(c.number);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + c.number) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find("stopped by SIG" + c.name), std::string::npos)
      << run.standard_error;
  const std::vector<TraceEvent> trace = readTrace(s.trace());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().at("ev"), "end");
  EXPECT_EQ(trace.back().at("reason"), "signal");
  EXPECT_EQ(eventsNamed(trace, "end").size(), 1u);
  expectWholeWav(s.capture() / "audio.wav");
}

INSTANTIATE_TEST_SUITE_P(Outputs, StopSignals,
                         ::testing::Values(StopSignal{"INT", SIGINT}, StopSignal{"TERM", SIGTERM},
                                           StopSignal{"HUP", SIGHUP}),
                         caseName<StopSignal>);

TEST(Outputs, ATraceIntoAPipeThatNobodyReadsStopsTheRunAsItsSignal) {
  Scratch s;
  RunningBinary running(headlessArgs(s.data(), s.capture(), "/dev/stdout"));
  const std::string first = running.readLineThenClose();
  EXPECT_NE(first.find("\"ev\":\"start\""), std::string::npos) << first;
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + SIGPIPE) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find("stopped by SIGPIPE"), std::string::npos) << run.standard_error;
  const auto wav = host::readWav(bytesOf(s.capture() / "audio.wav"));
  if (wav) {
    const std::vector<uint8_t> file = bytesOf(s.capture() / "audio.wav");
    const auto header = host::wavHeader(wav->format, static_cast<uint32_t>(wav->data.size()));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  }
}

struct KilledCase {
  std::string name;
  // Replaces the sound the run plays; nothing for the shipped one.
  std::function<void(const fs::path& sound)> sound;
};

void PrintTo(const KilledCase& c, std::ostream* os) {
  *os << c.name;
}

class KilledRun : public ::testing::TestWithParam<KilledCase> {};

TEST_P(KilledRun, LeavesOutputsWholeUpToItsLastSecond) {
  Scratch s;
  const fs::path sound = s.data() / "brox.wav";
  if (GetParam().sound) GetParam().sound(sound);
  RunningBinary running(s.args({"--stdin", "-"}));
  ASSERT_TRUE(waitFor([&] { return traceHas(s.trace(), "block"); })) << "the run never waited";
  running.signal(SIGKILL);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + SIGKILL);
  const std::vector<TraceEvent> trace = readTrace(s.trace());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().at("ev"), "block");
  expectWholeWav(s.capture() / "audio.wav", sound);
}

const KilledCase kKilledCases[] = {
    {"ShippedSound", nullptr},
    // The header written while the run goes on counts a pad byte after the
    // samples: it must be on the file already.
    {"SoundOfAnOddLength",
     [](const fs::path& sound) {
       auto wav = host::readWav(bytesOf(sound));
       ASSERT_TRUE(wav && wav->data.size() % 2 == 0);
       wav->data.pop_back();
       const auto header = host::wavHeader(wav->format, static_cast<uint32_t>(wav->data.size()));
       std::ofstream out(sound, std::ios::binary | std::ios::trunc);
       out.write(reinterpret_cast<const char*>(header.data()), header.size());
       out.write(reinterpret_cast<const char*>(wav->data.data()),
                 static_cast<std::streamsize>(wav->data.size()));
       out.put('\0');
     }},
};

INSTANTIATE_TEST_SUITE_P(Outputs, KilledRun, ::testing::ValuesIn(kKilledCases),
                         caseName<KilledCase>);

struct FifoCase {
  std::string name;
  std::string fifo;               // its name in the scratch directory
  std::vector<std::string> args;  // FIFO stands for its path, KEPT for a file that exists
};

void PrintTo(const FifoCase& c, std::ostream* os) {
  *os << c.name;
}

class FifoWithoutPeer : public ::testing::TestWithParam<FifoCase> {};

// A FIFO waits at its open for its other end, as with any command; a stop
// signal there ends the run before it began, with nothing written.
TEST_P(FifoWithoutPeer, WaitsAndAStopSignalThereExitsWithNothingWritten) {
  Scratch s;
  const fs::path fifo = s.dir / GetParam().fifo;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  s.dir.write("kept.jsonl", std::string("the file named as the trace"));
  std::vector<std::string> args = {"--headless", "--dir", s.data().string(), "--capture",
                                   s.capture().string()};
  for (const std::string& a : GetParam().args) {
    args.push_back(a == "FIFO" ? fifo.string() : a == "KEPT" ? (s.dir / "kept.jsonl").string() : a);
  }
  const std::map<std::string, std::string> before = listing(s.dir.path());
  RunningBinary running(args);
  ASSERT_TRUE(waitFor([&] { return running.waitsForAFifo(); })) << "the run never waited";
  running.signal(SIGINT);
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + SIGINT) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(listing(s.dir.path()), before) << "the stopped run changed a file";
}

// A signal that a worker thread (the capture's frame writers) catches still
// ends the wait at the open.
TEST(Outputs, AStopSignalCaughtByAnotherThreadEndsTheWaitForAFifo) {
  Scratch s;
  const fs::path fifo = s.dir / "fifo.mkv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunningBinary running({"--headless", "--dir", s.data().string(), "--capture",
                         s.capture().string(), "--record", fifo.string()});
  ASSERT_TRUE(waitFor([&] { return running.waitsForAFifo(); })) << "the run never waited";
  ASSERT_TRUE(running.signalAnotherThread(SIGTERM)) << "the run has no other thread";
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 128 + SIGTERM) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
}

const FifoCase kFifoCases[] = {
    {"Trace", "fifo", {"--trace", "FIFO"}},
    {"Recording", "fifo.mkv", {"--trace", "KEPT", "--record", "FIFO"}},
    {"StandardInput", "fifo", {"--trace", "KEPT", "--stdin", "FIFO"}},
};

INSTANTIATE_TEST_SUITE_P(Outputs, FifoWithoutPeer, ::testing::ValuesIn(kFifoCases),
                         caseName<FifoCase>);

// Only the trace's own pipe ends the run: a standard error nobody reads
// any more loses its lines, and the run and its outputs go on to the end.
TEST(Outputs, AStandardErrorThatIsGoneDoesNotStopTheRun) {
  Scratch s;
  const fs::path video = s.dir / "run.mkv";
  RunningBinary running(
      s.args({"--keys", "40:Enter", "--record", video.string(), "--record-size", "320x240"}));
  running.closeStandardError();
  const BinaryRun run = running.finish();
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<TraceEvent> trace = readTrace(s.trace());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().at("reason"), "normal");
  EXPECT_GT(timeOf(trace.back()), 40.0);
  expectWholeWav(s.capture() / "audio.wav");
  EXPECT_GT(fs::file_size(video), 0u);
}

// "-" is the standard output: the trace is written there, line for line
// what a file would hold, and nothing else is.
TEST(Outputs, ATraceNamedDashIsWrittenToTheStandardOutput) {
  Scratch s;
  const std::vector<std::string> run_args = {
      "--headless", "--dir", s.data().string(), "--start-time", "12:00:00", "--keys", "0:Esc"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), run_args.begin(), run_args.end());
    return more;
  };
  const BinaryRun to_file = runBinary(with({"--trace", s.trace().string()}));
  const BinaryRun to_output =
      runBinary(with({"--trace", "-"}), {"PATH=/usr/bin:/bin"}, s.dir.path());
  ASSERT_EQ(to_file.exit_code, 0) << to_file.standard_error;
  EXPECT_EQ(to_output.exit_code, 0) << to_output.standard_error;
  EXPECT_FALSE(to_output.standard_output.empty());
  EXPECT_TRUE(to_output.standard_output == textOf(s.trace()));
  EXPECT_FALSE(fs::exists(s.dir / "-"));
}

TEST(CaptureDirectory, OneWithFramesIsRefusedWithAWayOut) {
  Scratch s;
  fs::create_directories(s.capture() / "frames");
  s.dir.write("cap/frames/00000000.png", std::string("an older run's frame"));
  const BinaryRun run = runBinary(s.args());
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.standard_error.find("already holds frames"), std::string::npos)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find("move or remove them"), std::string::npos);
  EXPECT_EQ(textOf(s.capture() / "frames" / "00000000.png"), "an older run's frame");
  EXPECT_FALSE(fs::exists(s.trace())) << "nothing is opened after a refusal";
}

// A picture that fails its check has its message printed on the cleared
// screen in the millisecond of the clear's frame. Listed by their names'
// bytes, and as a locale's collation lists them (the punctuation passed
// over at first), as ls and a shell's glob do, that millisecond's frames
// show the cleared screen and then the message.
TEST(CaptureDirectory, FrameNamesSortInTimeOrder) {
  Scratch s;
  s.dir.write("data/vok^49.gif", std::string("GIF89a"));
  const BinaryRun run = runBinary(s.args());
  ASSERT_EQ(run.exit_code, 1) << run.standard_error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(s.capture() / "frames")) {
    names.push_back(entry.path().filename().string());
  }
  const auto collated = [](const std::string& name) {
    std::string key;
    std::copy_if(name.begin(), name.end(), std::back_inserter(key),
                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    return key;
  };
  const auto lit = [&](const std::string& name) {
    const std::vector<uint8_t> rgb = readPng(s.capture() / "frames" / name).rgb;
    return std::count_if(rgb.begin(), rgb.end(), [](uint8_t v) { return v != 0; });
  };
  const auto by_bytes = [](const std::string& a, const std::string& b) { return a < b; };
  const auto by_collation = [&](const std::string& a, const std::string& b) {
    return collated(a) < collated(b);
  };
  for (const auto& order :
       {std::function<bool(const std::string&, const std::string&)>(by_bytes),
        std::function<bool(const std::string&, const std::string&)>(by_collation)}) {
    std::sort(names.begin(), names.end(), order);
    const auto same_ms = std::adjacent_find(names.begin(), names.end(),
                                            [](const std::string& a, const std::string& b) {
                                              return a.substr(0, 8) == b.substr(0, 8);
                                            });
    ASSERT_NE(same_ms, names.end()) << "no millisecond with two frames";
    EXPECT_EQ(lit(same_ms[0]), 0) << same_ms[0] << " is not the cleared screen";
    EXPECT_GT(lit(same_ms[1]), 0) << same_ms[1] << " does not show the message";
  }
}

TEST(CaptureDirectory, OneThatAnotherRunningMorvoHoldsIsRefused) {
  Scratch s;
  RunningBinary first(s.args({"--stdin", "-"}));
  ASSERT_TRUE(waitFor([&] { return traceHas(s.trace(), "block"); })) << "the run never waited";
  std::vector<std::string> second = headlessArgs(s.data(), s.capture(), s.dir / "second.jsonl");
  const BinaryRun run = runBinary(second);
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.standard_error.find("another running morvo"), std::string::npos)
      << run.standard_error;
  first.signal(SIGTERM);
  EXPECT_EQ(first.finish().exit_code, 128 + SIGTERM);
  expectWholeWav(s.capture() / "audio.wav");
}

TEST(CaptureDirectory, TheNoWindowFallbackIntoAUsedOneRunsWithoutACaptureAndSaysWhy) {
  ScratchDirectory cwd;
  for (const char* name : {"brox.wav", "vok^49.gif"}) fs::copy_file(shippedAsset(name), cwd / name);
  fs::create_directories(cwd / "morvo-capture" / "frames");
  cwd.write("morvo-capture/frames/00000000.png", std::string("an older run's frame"));
  const BinaryRun run = runBinary({"--keys", "0:Esc"}, {"PATH=/usr/bin:/bin"}, cwd.path());
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(lineCount(run.standard_error), 1u) << run.standard_error;
  EXPECT_NE(run.standard_error.find("no capture: "), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find("already holds frames"), std::string::npos);
  EXPECT_EQ(framesOf(cwd / "morvo-capture").size(), 1u) << "no frame was added";
}

TEST(Help, ListsEveryExitStatus) {
  const BinaryRun help = runBinary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* status : {"0", "1", "2", "64", "69", "71", "74", "128+N"}) {
    EXPECT_NE(help.standard_output.find(std::string("\n  ") + status + " "), std::string::npos)
        << status << " is missing from:\n"
        << help.standard_output;
  }
}

}  // namespace
}  // namespace morvo::test
