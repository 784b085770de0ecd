// The picture check's verdict on a file, and the presentation's own picture
// step on the same file: what the check accepts is shown, what it refuses
// ends the run.

#include "host/convert/picture_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "unit/gif/gif_files.hpp"
#include "unit/gif/picture_run.hpp"

namespace morvo::host::convert {
namespace {

using test::CodeWriter;
using test::GifBytes;
using test::PrintTo;

std::vector<uint8_t> giflibScreen() {
  return test::encodeWithGiflib(test::patternPicture(8, 0, 0, 320, 200, false, 0, 1));
}

std::vector<uint8_t> withSignature(std::vector<uint8_t> file, const std::string& signature) {
  std::copy(signature.begin(), signature.end(), file.begin());
  return file;
}

// A small image whose code stream is `codes`, on a 256-colour screen.
std::vector<uint8_t> smallImage(const CodeWriter& codes, int min_code_size = 8) {
  return test::handMadeGif(0, 0, 0, 10, 10, 0, min_code_size, codes.bytes());
}

struct PictureCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
  bool accepted;
  std::string reason_or_note;  // the reason when refused, a note when accepted ("" for none)
};

const PictureCase kPictureCases[] = {
    {"giflib_screen", giflibScreen, true, ""},
    {"interlaced_image_at_a_place",
     [] { return test::encodeWithGiflib(test::patternPicture(4, 10, 20, 100, 50, true, 3, 2)); },
     true, "its image is 100x50 at (10, 20)"},
    {"no_global_map", [] { return test::withoutGlobalMap(giflibScreen()); }, true,
     "no global colour map"},
    {"extensions_before_the_image",
     [] {
       return GifBytes{}
           .signature()
           .screen(320, 200, 0x80, 0)
           .raw({0, 0, 0, 255, 255, 255})
           .extension(0xF9, {{1, 2, 3, 4}, {5}, {6, 7, 8}})
           .extension(0xFE, {})
           .image(0, 0, 4, 1, 0, 2)
           .data(CodeWriter(2).clear().code(1).code(0).code(1).code(0).end().bytes())
           .byte(0x3B)
           .bytes;
     },
     true, "its image is 4x1 at (0, 0)"},
    {"ends_after_its_last_row_without_terminator",
     [] {
       std::vector<uint8_t> file = giflibScreen();
       file.resize(file.size() - 2);
       return file;
     },
     true, ""},
    {"last_row_on_the_screens_bottom_without_end_code",
     [] {
       CodeWriter codes(8);
       codes.clear();
       for (int i = 0; i < 100; ++i) codes.code(i % 7);
       return test::handMadeGif(0, 0, 190, 10, 10, 0, 8, codes.bytes());
     },
     true, "its image is 10x10 at (0, 190)"},
    {"code_beyond_the_table", [] { return smallImage(CodeWriter(8).clear().code(65).code(300)); },
     true, "cannot be decoded"},
    {"codes_wider_than_12_bits", [] { return smallImage(CodeWriter(8).clear().code(1), 12); }, true,
     "wider than 12 bits"},
    {"empty", [] { return std::vector<uint8_t>{}; }, false, "the file is empty"},
    {"gif89a", [] { return withSignature(giflibScreen(), "GIF89a"); }, false,
     "it is a GIF89a picture, not a GIF87a one"},
    {"png_named_gif",
     [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}; },
     false, "it is a PNG picture, not a GIF87a one"},
    {"lower_case_signature", [] { return withSignature(giflibScreen(), "gif87a"); }, false,
     "it is not a GIF87a picture"},
    {"reserved_byte_set",
     [] {
       std::vector<uint8_t> file = giflibScreen();
       file[12] = 0x31;
       return file;
     },
     false, "the last byte of its screen descriptor is 49, not 0"},
    {"local_colour_map",
     [] {
       return test::handMadeGif(0, 0, 0, 10, 10, 0xC7, 8, CodeWriter(8).clear().end().bytes());
     },
     false, "its image has a local colour map"},
    {"trailer_before_any_image",
     [] { return GifBytes{}.signature().screen(320, 200, 0, 0).byte(0x3B).bytes; }, false,
     "it has no image"},
    {"unknown_block", [] { return GifBytes{}.signature().screen(320, 200, 0, 0).byte(0x99).bytes; },
     false, "a block of unknown type 99h comes before its image"},
    {"ends_before_its_image",
     [] {
       return GifBytes{}.signature().screen(320, 200, 0x80, 0).raw({1, 2, 3}).bytes;
     },
     false, "it ends before its image"},
    {"ends_inside_its_image_data",
     [] {
       std::vector<uint8_t> file = giflibScreen();
       file.resize(file.size() * 3 / 5);
       return file;
     },
     false, "it ends inside its image data"},
    {"data_ends_above_the_last_row",
     [] { return smallImage(CodeWriter(8).clear().code(1).code(2)); }, false,
     "its image data ends before the picture does"},
};

class CheckPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CheckPicture, SaysWhatThePictureStepDoes) {
  const PictureCase& c = GetParam();
  const std::vector<uint8_t> file = c.file();
  const Acceptance verdict = checkPicture(file);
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

  test::TestPc pc;
  const test::PictureRun run = test::runPicture(pc, file);
  EXPECT_EQ(run.reason == platform::EndReason::normal, c.accepted)
      << "the picture step ends otherwise";
}

INSTANTIATE_TEST_SUITE_P(Files, CheckPicture, ::testing::ValuesIn(kPictureCases),
                         test::caseName<PictureCase>);

}  // namespace
}  // namespace morvo::host::convert
