// morvo convert-picture and convert-sound through the binary: the files
// they write are read back by giflib and the presentation shows and plays
// them; their refusals name the problem in one line with their exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/convert/picture_check.hpp"
#include "host/convert/sound_check.hpp"
#include "host/outputs/wav_file.hpp"
#include "support/case_name.hpp"
#include "support/e2e.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/sound/sound_fixture.hpp"

namespace morvo::test {
namespace {

using test::PrintTo;

// A short 8-bit mono sound, so that the sound step passes quickly.
std::vector<uint8_t> tinyWav() {
  WavLayout wav;
  for (int i = 0; i < 200; ++i) wav.samples.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
  return wavBytes(wav);
}

// What a run of the presentation with these data files showed and played.
struct Shown {
  BinaryRun run;
  Image picture;  // the frame held before the melt
  std::vector<uint8_t> played;
};

Shown presentationOf(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& sound) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "data");
  dir.write("data/vok^49.gif", picture);
  dir.write("data/brox.wav", sound);
  Shown shown;
  shown.run = runBinary(headlessArgs(dir / "data", dir / "cap", dir / "trace.jsonl"));
  const std::vector<TraceEvent> blocks = eventsNamed(readTrace(dir / "trace.jsonl"), "block");
  if (!blocks.empty()) {
    // Nothing changes during the hold: the last frame before the melt is
    // the picture.
    const Frame frame = frameAt(framesOf(dir / "cap"), timeOf(blocks.front()) - 0.001);
    if (!frame.path.empty()) shown.picture = readPng(frame.path);
  }
  if (const auto audio = host::readWav(dir.read("cap/audio.wav"))) shown.played = audio->data;
  return shown;
}

// The screen's 8-bit view of a colour byte that the DAC holds in 6 bits.
uint8_t throughDac(uint8_t byte) {
  return widen(static_cast<uint8_t>(byte >> 2));
}

Image throughDac(const Image& image) {
  Image shown = image;
  for (uint8_t& c : shown.rgb) c = throughDac(c);
  return shown;
}

double rootMeanSquare(const Image& a, const Image& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = a.rgb[i] - b.rgb[i];
    total += d * d;
  }
  return std::sqrt(total / static_cast<double>(a.rgb.size()));
}

BinaryRun convert(const ScratchDirectory& dir, const std::vector<std::string>& args) {
  return runBinary(args, {"PATH=/usr/bin:/bin"}, dir.path());
}

Image screenImage(const std::function<std::array<uint8_t, 3>(int x, int y)>& colour,
                  int width = 320, int height = 200) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto c = colour(x, y);
      image.rgb.insert(image.rgb.end(), c.begin(), c.end());
    }
  }
  return image;
}

TEST(ConvertPicture, APngOf256ColoursBecomesAGif87aShownExactly) {
  // 256 colours, some apart only in the bits the DAC drops.
  const Image source = screenImage([](int x, int y) {
    const int i = x / 20 + y * 16 / 200 * 16;
    return std::array<uint8_t, 3>{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                  static_cast<uint8_t>(i * 5)};
  });
  ScratchDirectory dir;
  ASSERT_TRUE(writePng(dir / "own.png", 320, 200, source.rgb, false));
  const BinaryRun made = convert(dir, {"convert-picture", "own.png", "out.gif"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  EXPECT_EQ(made.standard_error, "morvo convert-picture: wrote out.gif: 320x200 in 256 colours\n");

  const std::vector<uint8_t> file = dir.read("out.gif");
  ASSERT_GT(file.size(), 13u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  const GiflibPicture read = decodeWithGiflib(file);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.width, 320);
  EXPECT_EQ(read.height, 200);
  Image decoded{320, 200, {}};
  for (const uint8_t index : read.raster) {
    decoded.rgb.insert(decoded.rgb.end(),
                       {read.map[index].Red, read.map[index].Green, read.map[index].Blue});
  }
  EXPECT_TRUE(decoded == source) << "giflib reads other colours than the PNG's";
  EXPECT_TRUE(host::convert::checkPicture(file).accepted);

  const Shown shown = presentationOf(file, tinyWav());
  EXPECT_EQ(shown.run.exit_code, 0) << shown.run.standard_error;
  EXPECT_TRUE(shown.picture == throughDac(source)) << "the presentation shows other colours";
}

TEST(ConvertPicture, APictureOfManyColoursIsShownAsWellAsAReferenceQuantizes) {
  // Smooth shading with fine noise: tens of thousands of colours.
  const Image source = screenImage([](int x, int y) {
    const int noise = static_cast<int>((static_cast<unsigned>(x * 7919 + y * 104729) >> 3) % 9) - 4;
    return std::array<uint8_t, 3>{
        static_cast<uint8_t>(std::clamp(x * 255 / 319 + noise, 0, 255)),
        static_cast<uint8_t>(std::clamp(y * 255 / 199 - noise, 0, 255)),
        static_cast<uint8_t>(
            std::clamp(128 + static_cast<int>(100 * std::sin(x * 0.05 + y * 0.03)), 0, 255))};
  });
  ScratchDirectory dir;
  ASSERT_TRUE(writePng(dir / "many.png", 320, 200, source.rgb, false));
  // The reference: ImageMagick's 256 colours without dithering, as the DAC
  // would show them.
  const std::string reference = "convert '" + (dir / "many.png").string() +
                                "' +dither -colors 256 PNG24:'" + (dir / "ref.png").string() + "'";
  if (std::system(reference.c_str()) != 0) GTEST_SKIP() << "ImageMagick did not run";
  const double reference_error = rootMeanSquare(throughDac(readPng(dir / "ref.png")), source);

  const BinaryRun made = convert(dir, {"convert-picture", "many.png", "out.gif"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  const Shown shown = presentationOf(dir.read("out.gif"), tinyWav());
  EXPECT_EQ(shown.run.exit_code, 0) << shown.run.standard_error;
  ASSERT_EQ(shown.picture.rgb.size(), source.rgb.size());
  // The tolerance: the shown picture is no further from the PNG than the
  // reference's 256 colours are, give or take a tenth.
  const double shown_error = rootMeanSquare(shown.picture, source);
  EXPECT_LE(shown_error, 1.1 * reference_error)
      << "shown " << shown_error << ", reference " << reference_error;

  // Dithered, the picture keeps the PNG's mean colour.
  const BinaryRun dithered = convert(dir, {"convert-picture", "--dither", "many.png", "d.gif"});
  ASSERT_EQ(dithered.exit_code, 0) << dithered.standard_error;
  const Shown shown_dithered = presentationOf(dir.read("d.gif"), tinyWav());
  ASSERT_EQ(shown_dithered.picture.rgb.size(), source.rgb.size());
  for (std::size_t channel = 0; channel < 3; ++channel) {
    double source_total = 0, shown_total = 0;
    for (std::size_t i = channel; i < source.rgb.size(); i += 3) {
      source_total += source.rgb[i];
      shown_total += shown_dithered.picture.rgb[i];
    }
    EXPECT_NEAR(shown_total / 64000, source_total / 64000, 1.5) << "channel " << channel;
  }
}

TEST(ConvertPicture, AWidePictureIsShownBetweenBlackBars) {
  // 400x100 is 4:1; on the 4:3 screen it is 320 columns by 67 rows.
  const Image source = screenImage(
      [](int, int) {
        return std::array<uint8_t, 3>{250, 130, 10};
      },
      400, 100);
  ScratchDirectory dir;
  ASSERT_TRUE(writePng(dir / "wide.png", 400, 100, source.rgb, false));
  const BinaryRun made = convert(dir, {"convert-picture", "wide.png", "out.gif"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  EXPECT_NE(made.standard_error.find("at 320x67 between black bars"), std::string::npos)
      << made.standard_error;
  const Shown shown = presentationOf(dir.read("out.gif"), tinyWav());
  const Image expected = screenImage([](int, int y) {
    return y >= 66 && y < 133
               ? std::array<uint8_t, 3>{throughDac(250), throughDac(130), throughDac(10)}
               : std::array<uint8_t, 3>{0, 0, 0};
  });
  EXPECT_TRUE(shown.picture == expected) << "the bars or the picture differ";
}

TEST(ConvertPicture, TakesTheGifsAndJpegsOfToday) {
  ScratchDirectory dir;
  const std::string make = "convert -size 200x150 -seed 4 plasma:fractal '" +
                           (dir / "p.gif").string() + "' && convert '" + (dir / "p.gif").string() +
                           "' '" + (dir / "p.jpg").string() + "'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ImageMagick did not run";
  const std::vector<uint8_t> gif89 = dir.read("p.gif");
  ASSERT_EQ(std::string(gif89.begin(), gif89.begin() + 6), "GIF89a");
  for (const char* in : {"p.gif", "p.jpg"}) {
    const BinaryRun made = convert(dir, {"convert-picture", in, "out.gif"});
    ASSERT_EQ(made.exit_code, 0) << in << ": " << made.standard_error;
    const host::convert::Acceptance verdict = host::convert::checkPicture(dir.read("out.gif"));
    EXPECT_TRUE(verdict.accepted) << in << ": " << verdict.reason;
  }
}

// The 8-bit bytes of a WAV file that sox writes.
std::vector<uint8_t> soxBytes(const ScratchDirectory& dir, const std::string& arguments,
                              const std::string& name) {
  const std::string command = "sox " + arguments + " '" + (dir / name).string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  const auto wav = host::readWav(dir.read(name));
  return wav ? wav->data : std::vector<uint8_t>{};
}

TEST(ConvertSound, SixteenBitStereoAt44100PlaysAsSoxConvertsIt) {
  ScratchDirectory dir;
  const std::string tone = "-n -r 44100 -c 2 -b 16 " + (dir / "tone.wav").string() +
                           " synth 0.6 sine 440 sine 660 gain -3";
  if (std::system(("sox " + tone).c_str()) != 0) GTEST_SKIP() << "sox did not run";
  const std::vector<uint8_t> reference = soxBytes(
      dir, "'" + (dir / "tone.wav").string() + "' -r 11025 -c 1 -b 8 -e unsigned", "ref.wav");
  ASSERT_FALSE(reference.empty());

  const BinaryRun made = convert(dir, {"convert-sound", "tone.wav", "out.wav"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  EXPECT_EQ(made.standard_error,
            "morvo convert-sound: wrote out.wav: 8-bit unsigned mono at 11025 Hz, 0.60 s\n");
  const std::vector<uint8_t> file = dir.read("out.wav");
  EXPECT_TRUE(host::convert::checkSound(file).accepted);
  const auto wav = host::readWav(file);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format.rate_hz, 11025u);
  EXPECT_EQ(wav->format.channels, 1);
  EXPECT_EQ(wav->bits, 8);

  // The tolerance against sox: a step of the 8 bits on the mean, four at
  // most, and the length within two samples.
  const std::vector<uint8_t>& samples = wav->data;
  ASSERT_NEAR(static_cast<double>(samples.size()), static_cast<double>(reference.size()), 2);
  const std::size_t common = std::min(samples.size(), reference.size());
  double total = 0;
  int worst = 0;
  for (std::size_t i = 0; i < common; ++i) {
    const int d = std::abs(samples[i] - reference[i]);
    total += d;
    worst = std::max(worst, d);
  }
  EXPECT_LE(total / static_cast<double>(common), 1.0);
  EXPECT_LE(worst, 4);

  const Shown shown =
      presentationOf(encodeWithGiflib(patternPicture(8, 0, 0, 320, 200, false, 0, 1)), file);
  EXPECT_EQ(shown.run.exit_code, 0) << shown.run.standard_error;
  EXPECT_TRUE(shown.played == samples) << "the card plays other bytes than the file's";
}

TEST(ConvertSound, EightBitMonoAt11025IsKeptExactly) {
  WavLayout wav;
  wav.samples = rampSamples(5000);
  ScratchDirectory dir;
  dir.write("own.wav", wavBytes(wav));
  const BinaryRun made = convert(dir, {"convert-sound", "own.wav", "out.wav"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  const auto out = host::readWav(dir.read("out.wav"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->data == wav.samples) << "the samples changed";
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  const char* message;  // the start of the one line on standard error
};

const Refusal kRefusals[] = {
    {"no_files",
     {"convert-picture"},
     64,
     "morvo convert-picture: expected IN and OUT.gif, got 0 files"},
    {"one_file",
     {"convert-sound", "tone.wav"},
     64,
     "morvo convert-sound: expected IN and OUT.wav, got 1 file"},
    {"three_files",
     {"convert-picture", "pic.png", "a.gif", "b.gif"},
     64,
     "morvo convert-picture: expected IN and OUT.gif, got 3 files"},
    {"unknown_option",
     {"convert-picture", "--fast", "pic.png", "out.gif"},
     64,
     "morvo convert-picture: unknown option --fast"},
    {"dither_for_a_sound",
     {"convert-sound", "--dither", "tone.wav", "out.wav"},
     64,
     "morvo convert-sound: unknown option --dither"},
    {"standard_input",
     {"convert-sound", "-", "out.wav"},
     64,
     "morvo convert-sound: a file name is needed, not \"-\""},
    {"output_is_the_input",
     {"convert-picture", "pic.png", "pic.png"},
     64,
     "morvo convert-picture: pic.png is the input file; write to another"},
    {"output_is_the_input_by_another_path",
     {"convert-picture", "pic.png", "sub/../pic.png"},
     64,
     "morvo convert-picture: sub/../pic.png is the input file; write to another"},
    {"output_is_a_link_to_the_input",
     {"convert-sound", "tone.wav", "link.wav"},
     64,
     "morvo convert-sound: link.wav is the input file; write to another"},
    {"missing_input",
     {"convert-picture", "missing.png", "out.gif"},
     66,
     "morvo convert-picture: cannot read missing.png: no such file"},
    {"text_named_png",
     {"convert-picture", "text.png", "out.gif"},
     65,
     "morvo convert-picture: text.png: "},
    {"sound_as_a_picture",
     {"convert-picture", "tone.wav", "out.gif"},
     65,
     "morvo convert-picture: tone.wav: it holds no picture"},
    {"picture_as_a_sound",
     {"convert-sound", "pic.png", "out.wav"},
     65,
     "morvo convert-sound: pic.png: it holds no sound"},
    {"output_in_a_missing_directory",
     {"convert-picture", "pic.png", "none/out.gif"},
     74,
     "morvo convert-picture: cannot write none/out.gif: No such file or directory"},
};

class ConvertRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ConvertRefusal, SaysWhyInOneLineAndLeavesTheFilesAlone) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "sub");
  ASSERT_TRUE(writePng(dir / "pic.png", 2, 2, std::vector<uint8_t>(12, 90), false));
  WavLayout wav;
  wav.samples = rampSamples(100);
  dir.write("tone.wav", wavBytes(wav));
  ASSERT_EQ(::link((dir / "tone.wav").c_str(), (dir / "link.wav").c_str()), 0);
  dir.write("text.png", std::string("no picture here\n"));
  const std::vector<uint8_t> picture_before = dir.read("pic.png");
  const std::vector<uint8_t> sound_before = dir.read("tone.wav");

  const Refusal& r = GetParam();
  const BinaryRun run = convert(dir, r.args);
  EXPECT_EQ(run.exit_code, r.exit_code) << run.standard_error;
  EXPECT_EQ(run.standard_error.rfind(r.message, 0), 0u) << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
      << run.standard_error;
  EXPECT_TRUE(run.standard_output.empty());
  EXPECT_EQ(dir.read("pic.png"), picture_before);
  EXPECT_EQ(dir.read("tone.wav"), sound_before);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, 4u) << "no file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Commands, ConvertRefusal, ::testing::ValuesIn(kRefusals),
                         test::caseName<Refusal>);

TEST(ConvertHelp, SaysWhatThePresentationAccepts) {
  const BinaryRun picture = runBinary({"convert-picture", "--help"});
  EXPECT_EQ(picture.exit_code, 0);
  EXPECT_NE(picture.standard_output.find("GIF87a, one image, no local colour map, 320x200 shown"),
            std::string::npos);
  EXPECT_NE(picture.standard_output.find("--dither"), std::string::npos);
  const BinaryRun sound = runBinary({"convert-sound", "-h"});
  EXPECT_EQ(sound.exit_code, 0);
  EXPECT_NE(sound.standard_output.find("8-bit PCM WAV with the data chunk after the format chunk"),
            std::string::npos);
  const BinaryRun help = runBinary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* said :
       {"GIF87a, one image, no local colour map, 320x200 shown",
        "8-bit PCM WAV with the data chunk after the format chunk",
        "morvo convert-picture [--dither] IN OUT.gif", "morvo convert-sound IN OUT.wav"}) {
    EXPECT_NE(help.standard_output.find(said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace morvo::test
