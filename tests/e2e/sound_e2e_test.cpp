// End-to-end runs of the binary with sound files written by more than one
// tool: the capture's audio.wav holds exactly the data bytes of the played
// file at the card's rate, and every failure of the sound step shows its
// message and exit code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/wav_file.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "support/harness.hpp"
#include "support/unavailable.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

constexpr const char* kSoundFile = "brox.wav";
constexpr const char* kPictureFile = "vok^49.gif";
// Typed during the opening lines, taken by the melt's first step: the run
// ends once the sound and the picture are done.
constexpr const char* kEscapeAtTheMelt = "1:Esc";

uint32_t le(const std::vector<uint8_t>& b, std::size_t at, std::size_t bytes) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// The samples of a RIFF/WAVE file; none when it has no data chunk.
std::vector<uint8_t> samplesOf(const std::vector<uint8_t>& file) {
  const auto wav = host::readWav(file);
  return wav ? wav->data : std::vector<uint8_t>{};
}

// The rate the card runs at for a file: its time constant's rate, shared by
// the channels.
uint32_t cardRateHz(int channels, uint32_t sample_rate) {
  const double product = static_cast<double>(channels) * sample_rate;
  const long time_constant = std::lround(256.0 - 1000000.0 / product) & 0xFF;
  return 1000000u / static_cast<uint32_t>(256 - time_constant) / static_cast<uint32_t>(channels);
}

// One run of the whole presentation on a directory holding the sound file
// (unless it is missing) and the shipped picture.
struct SoundRun {
  ScratchDirectory dir;
  BinaryRun run;
  std::vector<TraceEvent> trace;

  std::filesystem::path data() const { return dir / "data"; }
  std::filesystem::path audio() const { return dir / "capture" / "audio.wav"; }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const TraceEvent& e : eventsNamed(trace, "message")) texts.push_back(bytesOf(e, "text"));
    return texts;
  }
  std::string endReason() const {
    const std::vector<TraceEvent> ends = eventsNamed(trace, "end");
    return ends.empty() ? "" : ends.back().at("reason").get<std::string>();
  }
};

std::vector<std::string> hostEnvironment(const std::optional<std::string>& blaster) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  if (blaster) env.push_back("BLASTER=" + *blaster);
  return env;
}

void playInBinary(SoundRun& r, const std::optional<std::vector<uint8_t>>& sound,
                  const std::vector<std::string>& options = {},
                  const std::optional<std::string>& blaster = std::nullopt) {
  std::filesystem::create_directories(r.data());
  std::filesystem::copy_file(shippedAsset(kPictureFile), r.data() / kPictureFile);
  if (sound) {
    std::ofstream f(r.data() / kSoundFile, std::ios::binary);
    f.write(reinterpret_cast<const char*>(sound->data()),
            static_cast<std::streamsize>(sound->size()));
  }
  std::vector<std::string> args = headlessArgs(r.data(), r.dir / "capture", r.dir / "trace.jsonl");
  args.insert(args.end(), options.begin(), options.end());
  r.run = runBinary(args, hostEnvironment(blaster));
  r.trace = readTrace(r.dir / "trace.jsonl");
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Runs a shell command that writes a test file; false when the tool is
// missing or fails.
bool make(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

struct MadeFile {
  const char* name;
  std::string command;  // writes OUT; empty for the shipped sound
  int fmt_size;         // what the writer puts in the format chunk
  bool fact;
};

const MadeFile kMadeFiles[] = {
    {"shipped", "", 16, false},
    {"sox_8000_mono", "sox -n -r 8000 -c 1 -b 8 -e unsigned OUT synth 0.4 sine 300:900", 16, false},
    {"sox_22050_stereo", "sox -n -r 22050 -c 2 -b 8 -e unsigned OUT synth 0.5 square 220 sine 330",
     16, false},
    {"sox_44100_stereo", "sox -n -r 44100 -c 2 -b 8 -e unsigned OUT synth 0.3 sine 440", 16, false},
    {"sox_ulaw_8000", "sox -n -r 8000 -c 1 -e u-law OUT synth 0.6 sine 500", 18, true},
    {"sox_alaw_11025_stereo", "sox -n -r 11025 -c 2 -e a-law OUT synth 0.4 sine 600", 18, true},
    {"espeak_speech_16000",
     "espeak-ng -w OUT.raw.wav 'morvo is alive' && sox OUT.raw.wav -r 16000 -b 8 -e unsigned OUT",
     16, false},
};

class SoundCapture : public ::testing::TestWithParam<MadeFile> {};

TEST_P(SoundCapture, AudioIsTheDataOfThePlayedFileAtTheCardsRate) {
  const MadeFile& m = GetParam();
  SoundRun r;
  std::vector<uint8_t> file;
  if (m.command.empty()) {
    file = readFile(shippedAsset(kSoundFile));
  } else {
    const std::filesystem::path out = r.dir / "made.wav";
    std::string command = m.command;
    for (std::size_t at = command.find("OUT"); at != std::string::npos;
         at = command.find("OUT", at + quoted(out).size())) {
      command.replace(at, 3, quoted(out));
    }
    if (!make(command)) MORVO_UNAVAILABLE("could not run: " << command);
    file = readFile(out);
  }
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(le(file, 16, 4), static_cast<uint32_t>(m.fmt_size)) << "the writer's layout";
  EXPECT_EQ(std::string(file.begin() + 20 + m.fmt_size, file.begin() + 24 + m.fmt_size),
            m.fact ? "fact" : "data");
  const auto source = host::readWav(file);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->bits, 8);

  playInBinary(r, file, {"--keys", kEscapeAtTheMelt});
  EXPECT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  EXPECT_EQ(r.endReason(), "escape");
  const auto heard = host::readWav(readFile(r.audio()));
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->bits, 8);
  EXPECT_EQ(heard->format.channels, source->format.channels);
  EXPECT_EQ(heard->format.rate_hz, cardRateHz(source->format.channels, source->format.rate_hz));
  EXPECT_EQ(heard->data.size(), source->data.size());
  EXPECT_TRUE(heard->data == source->data) << "the card played other bytes";

  // One end-of-interrupt per playback, the speaker off last.
  int eois = 0;
  std::string last_dsp_byte;
  for (const TraceEvent& e : eventsNamed(r.trace, "out")) {
    if (e.at("port") == "0x20" && e.at("value") == "0x20") ++eois;
    if (e.at("port") == "0x22C") last_dsp_byte = e.at("value").get<std::string>();
  }
  EXPECT_EQ(eois, 1);
  EXPECT_EQ(last_dsp_byte, "0xD3");
  EXPECT_EQ(readFile(r.data() / kSoundFile), file) << "the file is read, not changed";
}

INSTANTIATE_TEST_SUITE_P(Writers, SoundCapture, ::testing::ValuesIn(kMadeFiles),
                         test::caseName<MadeFile>);

TEST(SoundE2e, FileShorterThanItsDataLengthPlaysZeros) {
  std::vector<uint8_t> file = readFile(shippedAsset(kSoundFile));
  ASSERT_GT(file.size(), 1044u);
  const std::vector<uint8_t> whole = samplesOf(file);
  file.resize(1044);
  SoundRun r;
  playInBinary(r, file, {"--keys", kEscapeAtTheMelt});
  EXPECT_EQ(r.run.exit_code, 0) << r.run.standard_error;
  std::vector<uint8_t> expected(whole.begin(), whole.begin() + 1000);
  expected.resize(whole.size(), 0);
  EXPECT_TRUE(samplesOf(readFile(r.audio())) == expected);
}

TEST(SoundE2e, CardOnAnotherPortOrChannelPlaysWithTheBlasterItDescribes) {
  const std::vector<uint8_t> file = readFile(shippedAsset(kSoundFile));
  for (const std::vector<std::string>& card :
       {std::vector<std::string>{"--sb-port", "240"}, std::vector<std::string>{"--sb-dma", "3"}}) {
    std::vector<std::string> options = card;
    options.insert(options.end(), {"--keys", kEscapeAtTheMelt});
    SoundRun r;
    playInBinary(r, file, options);
    EXPECT_EQ(r.run.exit_code, 0) << options[0] << ": " << r.run.standard_error;
    EXPECT_TRUE(samplesOf(readFile(r.audio())) == samplesOf(file)) << options[0];
  }
}

// A file the player rejects: 16 bits a sample, from a speech synthesiser.
std::optional<std::vector<uint8_t>> speech16() {
  ScratchDirectory d;
  if (!make("espeak-ng -w " + quoted(d / "s.wav") + " 'as batman'")) return std::nullopt;
  return readFile(d / "s.wav");
}

// An 8-bit file with a list chunk between its format and its data.
std::optional<std::vector<uint8_t>> withListChunk() {
  std::vector<uint8_t> file = readFile(shippedAsset(kSoundFile));
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 12, 0, 0, 0, 'I', 'N', 'F', 'O',
                                     'I', 'S', 'F', 'T', 4,  0, 0, 0, 'm', 'e', 0,   0};
  file.insert(file.begin() + 36, list.begin(), list.end());
  return file;
}

std::optional<std::vector<uint8_t>> shipped() {
  return readFile(shippedAsset(kSoundFile));
}

struct Failure {
  const char* name;
  std::optional<std::string> blaster;  // nullopt: the host sets none
  std::vector<std::string> options;
  std::optional<std::vector<uint8_t>> (*sound)();
  std::string message;
  int exit_code;
};

const Failure kFailures[] = {
    {"empty_blaster", "", {}, shipped, "No BLASTER Environment Variable Set!", 1},
    {"no_port", "I5 D1 T4", {}, shipped, "No BLASTER Environment Variable Set!", 1},
    {"blank_after_a", "A 220 D1", {}, shipped, "No BLASTER Environment Variable Set!", 1},
    {"port_cb", "ACB D1", {}, shipped, "No Port Base Address Given!", 1},
    {"dma_9", "A220 D9", {}, shipped, "Bad DMA Channel specified!", 1},
    {"dma_minus_1", "A220 I5 D-1", {}, shipped, "Bad DMA Channel specified!", 1},
    {"no_card_no_blaster",
     std::nullopt,
     {"--no-sb"},
     shipped,
     "No BLASTER Environment Variable Set!",
     1},
    {"no_card", "A220 I7 D1 H5 T6", {"--no-sb"}, shipped, "SoundBlaster Card Would Not Reset!", 1},
    {"card_at_240",
     "A220 I7 D1 H5 T6",
     {"--sb-port", "240"},
     shipped,
     "SoundBlaster Card Would Not Reset!",
     1},
    {"sixteen_bit", std::nullopt, {}, speech16, "Bad Wave File Format", 1},
    {"list_chunk", std::nullopt, {}, withListChunk, "Bad Wave File Format", 1},
    {"channel_the_card_does_not_use",
     "A220 I7 D3 H5 T6",
     {},
     shipped,
     "DMA Transfer Did Not Finish!",
     1},
};

class SoundFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(SoundFailure, ShowsItsMessageAndExitCode) {
  const Failure& f = GetParam();
  const std::optional<std::vector<uint8_t>> sound = f.sound();
  if (!sound) MORVO_UNAVAILABLE("could not make the sound file");
  SoundRun r;
  playInBinary(r, sound, f.options, f.blaster);
  EXPECT_EQ(r.run.exit_code, f.exit_code);
  EXPECT_NE(r.run.standard_error.find(f.message + "\n"), std::string::npos) << r.run.standard_error;
  EXPECT_EQ(r.messages(), std::vector<std::string>{f.message});
  EXPECT_EQ(r.endReason(), "failure");
  EXPECT_TRUE(eventsNamed(r.trace, "block").empty()) << "nothing after the sound step";
  EXPECT_EQ(readFile(r.data() / kSoundFile), *sound);
}

INSTANTIATE_TEST_SUITE_P(Causes, SoundFailure, ::testing::ValuesIn(kFailures),
                         test::caseName<Failure>);

TEST(SoundE2e, MissingSoundFileIsCreatedEmptyAndReported) {
  SoundRun r;
  playInBinary(r, std::nullopt);
  EXPECT_EQ(r.run.exit_code, 1);
  EXPECT_EQ(r.messages(), std::vector<std::string>{"Bad Wave File Format"});
  ASSERT_TRUE(std::filesystem::exists(r.data() / kSoundFile));
  EXPECT_EQ(std::filesystem::file_size(r.data() / kSoundFile), 0u);
}

TEST(SoundE2e, RunTimeErrorsOfTheSoundStepExitWithTwo) {
  struct Case {
    const char* name;
    std::string blaster;
    uint32_t sample_rate;
    const char* error;
  };
  for (const Case& c : {Case{"channel overflow", "A220 D99999", 11025, "Overflow"},
                        Case{"no rate", "A220 D1", 0, "Division by zero"}}) {
    std::vector<uint8_t> file = *shipped();
    for (std::size_t i = 0; i < 4; ++i)
      file[24 + i] = static_cast<uint8_t>(c.sample_rate >> (8 * i));
    SoundRun r;
    playInBinary(r, file, {}, c.blaster);
    EXPECT_EQ(r.run.exit_code, 2) << c.name;
    EXPECT_EQ(r.endReason(), "error") << c.name;
    const std::vector<std::string> messages = r.messages();
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0].rfind(c.error, 0), 0u) << messages[0];
    EXPECT_NE(r.run.standard_error.find(messages[0]), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace morvo::test
