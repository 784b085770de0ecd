// The sound check's verdict on a file, and the presentation's own sound
// step on the same file: what the check accepts is played, what it refuses
// ends the run.

#include "host/convert/sound_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sound/wav_player.hpp"
#include "support/case_name.hpp"
#include "unit/sound/sound_fixture.hpp"

namespace morvo::host::convert {
namespace {

using test::PrintTo;
using test::WavLayout;

std::vector<uint8_t> layout(const std::function<void(WavLayout&)>& change) {
  WavLayout w;
  w.samples = test::rampSamples(300);
  change(w);
  return test::wavBytes(w);
}

struct SoundCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
  bool accepted;
  std::string reason_or_note;  // the reason when refused, a note when accepted ("" for none)
};

const SoundCase kSoundCases[] = {
    {"usual_header", [] { return layout([](WavLayout&) {}); }, true, ""},
    {"format_chunk_of_18", [] { return layout([](WavLayout& w) { w.fmtSize = 18; }); }, true, ""},
    {"fact_chunk",
     [] {
       return layout([](WavLayout& w) {
         w.fmtSize = 18;
         w.fact = true;
       });
     },
     true, ""},
    {"ids_in_upper_case",
     [] {
       return layout([](WavLayout& w) {
         w.fmt = "FMT ";
         w.data = "DATA";
       });
     },
     true, ""},
    {"stereo_22050",
     [] {
       return layout([](WavLayout& w) {
         w.channels = 2;
         w.sampleRate = 22050;
         w.byteRate = 44100;
       });
     },
     true, ""},
    {"a_law_of_8_bits", [] { return layout([](WavLayout& w) { w.formatTag = 6; }); }, true,
     "format tag is 6, not PCM"},
    {"shorter_than_its_data_chunk",
     [] {
       return layout([](WavLayout& w) {
         w.dataLengthFromSamples = false;
         w.dataLength = 1000;
       });
     },
     true, "it ends 700 bytes before its data chunk does"},
    {"format_size_of_the_lowest_integer",
     [] { return layout([](WavLayout& w) { w.fmtSize = std::numeric_limits<int32_t>::min(); }); },
     true, ""},
    {"format_size_whose_low_bits_skip_two",
     [] {
       std::vector<uint8_t> file = layout([](WavLayout& w) { w.fmtSize = 18; });
       file[18] = 1;  // 10012h: its low 16 bits skip 2
       return file;
     },
     true, ""},
    {"header_of_32766_bytes",
     [] { return layout([](WavLayout& w) { w.fmtSize = 32766 - 44 + 16; }); }, true, ""},
    {"header_of_32767_bytes",
     [] { return layout([](WavLayout& w) { w.fmtSize = 32767 - 44 + 16; }); }, false,
     "its header is longer than 32 KB, so its samples are not found"},
    {"empty", [] { return std::vector<uint8_t>{}; }, false, "the file is empty"},
    {"sixteen_bits", [] { return layout([](WavLayout& w) { w.bits = 16; }); }, false,
     "its samples have 16 bits, not 8"},
    {"list_chunk_before_the_data",
     [] { return layout([](WavLayout& w) { w.chunkBeforeData = test::listChunk(); }); }, false,
     "a chunk \"LIST\" stands between the format chunk and the data chunk"},
    {"fact_chunk_of_8_bytes",
     [] {
       return layout([](WavLayout& w) {
         w.fact = true;
         w.factSize = 8;
       });
     },
     false, "a chunk unreadable stands between the format chunk and the data chunk"},
    {"format_id_without_its_blank", [] { return layout([](WavLayout& w) { w.fmt = "fmtx"; }); },
     false, "its first chunk is \"fmtx\", not the format chunk"},
    {"empty_data_chunk", [] { return layout([](WavLayout& w) { w.samples.clear(); }); }, false,
     "its data chunk is empty"},
    {"no_channels", [] { return layout([](WavLayout& w) { w.channels = 0; }); }, false,
     "0 channels at 11025 samples a second cannot be played"},
    {"ends_before_its_data_chunk",
     [] {
       std::vector<uint8_t> file = layout([](WavLayout&) {});
       file.resize(38);
       return file;
     },
     false, "it ends before its data chunk"},
    {"mp3", [] { return std::vector<uint8_t>{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}; }, false,
     "it is an MP3 sound, not a WAV sound"},
    {"avi", [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}; },
     false, "it is an AVI video, not a WAV sound"},
    {"text",
     [] {
       return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'};
     },
     false, "it is not a WAV sound"},
};

class CheckSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(CheckSound, SaysWhatTheSoundStepDoes) {
  const SoundCase& c = GetParam();
  const std::vector<uint8_t> file = c.file();
  const Acceptance verdict = checkSound(file);
  EXPECT_EQ(verdict.accepted, c.accepted) << verdict.reason;
  if (c.accepted) {
    if (c.reason_or_note.empty()) {
      EXPECT_TRUE(verdict.notes.empty()) << verdict.notes.front();
    } else {
      EXPECT_TRUE(std::any_of(verdict.notes.begin(), verdict.notes.end(),
                              [&c](const std::string& note) {
                                return note.find(c.reason_or_note) != std::string::npos;
                              }))
          << "no note says " << c.reason_or_note;
    }
  } else {
    EXPECT_EQ(verdict.reason, c.reason_or_note);
  }

  test::SoundPc pc;
  pc.pc.dir.write("brox.wav", file);
  const platform::EndReason end = pc.run([] { sound::playWav("brox.wav"); });
  EXPECT_EQ(end == platform::EndReason::normal, c.accepted) << "the sound step ends otherwise";
}

INSTANTIATE_TEST_SUITE_P(Files, CheckSound, ::testing::ValuesIn(kSoundCases),
                         test::caseName<SoundCase>);

}  // namespace
}  // namespace morvo::host::convert
