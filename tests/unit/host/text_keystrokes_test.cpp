#include "host/live/text_keystrokes.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using machine::Keystroke;
using test::PrintTo;

std::vector<uint8_t> characters(std::string_view utf8) {
  std::vector<uint8_t> codes;
  for (const Keystroke& key : keystrokesForText(utf8)) {
    EXPECT_EQ(key.scan_code, 0);
    codes.push_back(key.character);
  }
  return codes;
}

TEST(KeystrokesForText, PrintableAsciiIsTypedAsItsCode) {
  std::string all;
  std::vector<uint8_t> expected;
  for (int c = 0x20; c < 0x7F; ++c) {
    all += static_cast<char>(c);
    expected.push_back(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(characters(all), expected);
}

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The C library's own converter is the reference for code page 437.
std::vector<uint8_t> codePage437ByIconv(const std::string& utf8) {
  iconv_t converter = iconv_open("CP437", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = utf8;
  char out[8] = {};
  char* in_ptr = in.data();
  char* out_ptr = out;
  std::size_t in_left = in.size();
  std::size_t out_left = sizeof out;
  const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) return {};
  return std::vector<uint8_t>(out, out_ptr);
}

TEST(KeystrokesForText, Latin1LettersBecomeTheirCodePage437Codes) {
  ASSERT_EQ(codePage437ByIconv("\xC3\xA9"), std::vector<uint8_t>{0x82}) << "no CP437 in iconv";
  for (char32_t c = 0xA0; c <= 0xFF; ++c) {
    EXPECT_EQ(characters(utf8Of(c)), codePage437ByIconv(utf8Of(c))) << "U+" << std::hex << +c;
  }
}

TEST(KeystrokesForText, SeveralCharactersAreTypedInOrder) {
  EXPECT_EQ(characters("a\xC3\xA4Z"), (std::vector<uint8_t>{'a', 132, 'Z'}));
}

struct TextCase {
  const char* name = "";
  const char* utf8 = "";
  std::vector<uint8_t> expected;
};

const TextCase kUntypableText[] = {
    {"ControlCharacters", "\t\r\x7F", {}},
    {"OutsideTheCodePage",
     "x\xE2\x82\xAC"
     "y",
     {'x', 'y'}},
    {"FourByteSequence", "\xF0\x9F\x98\x80", {}},
    {"TruncatedSequence", "a\xC3", {'a'}},
    {"BadContinuation", "\xC3(", {'('}},
    {"OverlongSlash", "\xC0\xAF", {}},
    {"Surrogate",
     "\xED\xA0\x80"
     "b",
     {'b'}},
    {"StrayContinuation",
     "\x80\xBF"
     "c",
     {'c'}},
    {"BeyondUnicode", "\xF4\x90\x80\x80", {}},
};

class KeystrokesForTextUntypable : public testing::TestWithParam<TextCase> {};

TEST_P(KeystrokesForTextUntypable, LeavesOutWhatCannotBeTyped) {
  EXPECT_EQ(characters(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Text, KeystrokesForTextUntypable, testing::ValuesIn(kUntypableText),
                         test::caseName<TextCase>);

}  // namespace
}  // namespace morvo::host
