// A WAV file of any PCM layout read into the floats FFmpeg's libraries make
// of it: the page reads WAV files into the same samples as the native
// decoder, so that both convert them into the same bytes.

#include "host/convert/wav_samples.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace morvo::host::convert {
namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void put(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

struct Layout {
  int tag = 1;
  int channels = 1;
  uint32_t rate = 44100;
  int bits = 16;
  bool extensible = false;
  bool list_first = false;  // a LIST chunk of odd size before the format
  std::vector<uint8_t> data;
};

std::vector<uint8_t> wavFile(const Layout& layout) {
  std::vector<uint8_t> chunks;
  if (layout.list_first) {
    put(chunks, "LIST");
    put(chunks, 3, 4);
    put(chunks, "abc");
    chunks.push_back(0);
  }
  put(chunks, "fmt ");
  put(chunks, layout.extensible ? 40 : 16, 4);
  put(chunks, layout.extensible ? 0xFFFE : static_cast<uint32_t>(layout.tag), 2);
  put(chunks, static_cast<uint32_t>(layout.channels), 2);
  put(chunks, layout.rate, 4);
  const auto frame = static_cast<uint32_t>(layout.channels * layout.bits / 8);
  put(chunks, layout.rate * frame, 4);
  put(chunks, frame, 2);
  put(chunks, static_cast<uint32_t>(layout.bits), 2);
  if (layout.extensible) {
    put(chunks, 22, 2);
    put(chunks, static_cast<uint32_t>(layout.bits), 2);
    put(chunks, 0, 4);
    put(chunks, static_cast<uint32_t>(layout.tag), 2);
    constexpr uint8_t kRestOfTheGuid[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    chunks.insert(chunks.end(), std::begin(kRestOfTheGuid), std::end(kRestOfTheGuid));
  }
  put(chunks, "data");
  put(chunks, static_cast<uint32_t>(layout.data.size()), 4);
  chunks.insert(chunks.end(), layout.data.begin(), layout.data.end());
  std::vector<uint8_t> file;
  put(file, "RIFF");
  put(file, static_cast<uint32_t>(chunks.size() + 4), 4);
  put(file, "WAVE");
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

TEST(WavSamples, ReadsEachLayoutAsFfmpegsLibrariesMakeItsFloats) {
  const struct {
    const char* name;
    Layout layout;
    std::vector<float> samples;
  } cases[] = {
      {"8-bit unsigned",
       {1, 1, 11025, 8, false, false, {0, 0x80, 0xFF, 0x40}},
       {-1.0f, 0.0f, 127.0f / 128, -0.5f}},
      {"16-bit stereo",
       {1, 2, 44100, 16, false, false, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x01, 0x00}},
       {-1.0f, 32767.0f / 32768, 0.5f, 1.0f / 32768}},
      {"24-bit",
       {1, 1, 48000, 24, false, false, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}},
       {-1.0f, 8388607.0f / 8388608}},
      {"32-bit", {1, 1, 48000, 32, false, false, {0x00, 0x00, 0x00, 0xC0}}, {-0.5f}},
      {"32-bit float", {3, 1, 48000, 32, false, false, {0x00, 0x00, 0x40, 0x3F}}, {0.75f}},
      {"extensible 16-bit", {1, 1, 22050, 16, true, false, {0x00, 0xC0}}, {-0.5f}},
      {"a chunk before the format", {1, 1, 22050, 16, false, true, {0x00, 0x20}}, {0.25f}},
      {"a part of a moment at the end",
       {1, 2, 22050, 16, false, false, {0x00, 0x20, 0x00, 0x40, 0x01}},
       {0.25f, 0.5f}},
  };
  for (const auto& c : cases) {
    const auto sound = wavSamples(wavFile(c.layout));
    ASSERT_TRUE(sound) << c.name;
    EXPECT_EQ(sound->rate_hz, static_cast<int>(c.layout.rate)) << c.name;
    EXPECT_EQ(sound->channels, c.layout.channels) << c.name;
    EXPECT_EQ(sound->samples, c.samples) << c.name;
  }
}

TEST(WavSamples, GivesNothingForFilesItDoesNotRead) {
  Layout sixteen;
  sixteen.data = {0, 0};
  std::vector<uint8_t> truncated = wavFile(sixteen);
  truncated.resize(30);
  std::vector<uint8_t> huge_chunk = wavFile(sixteen);
  huge_chunk[16] = 0xFF;  // the format chunk's size reaches past the file
  huge_chunk[17] = 0xFF;
  huge_chunk[18] = 0xFF;
  huge_chunk[19] = 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"a PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
      {"no data", truncated},
      {"a chunk past the end", huge_chunk},
      {"compressed", wavFile({2, 1, 44100, 4, false, false, {1, 2, 3, 4}})},
      {"12 bits", wavFile({1, 1, 44100, 12, false, false, {1, 2, 3, 4}})},
      {"float of 64 bits", wavFile({3, 1, 44100, 64, false, false, {1, 2, 3, 4, 5, 6, 7, 8}})},
      {"no channels", wavFile({1, 0, 44100, 16, false, false, {1, 2}})},
      {"no rate", wavFile({1, 1, 0, 16, false, false, {1, 2}})},
      {"no whole sample", wavFile({1, 1, 44100, 16, false, false, {1}})},
  };
  for (const auto& c : cases) EXPECT_FALSE(wavSamples(c.file)) << c.name;
}

}  // namespace
}  // namespace morvo::host::convert
