#include "host/record/record_format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/harness.hpp"

namespace morvo::host::record {
namespace {

TEST(RecordFormat, TheExtensionPicksTheContainerAndCodecs) {
  struct Case {
    const char* file;
    const char* muxer;
    const char* video;
    const char* audio;
    bool at_card_rate;
  };
  const Case cases[] = {
      {"melt.mp4", "mp4", "libx264", "aac", false},
      {"dir.x/MELT.MKV", "matroska", "ffv1", "pcm_u8", true},
      {"melt.webm", "webm", "libvpx-vp9", "libopus", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto format = recordFormatFor(c.file, error);
    ASSERT_TRUE(format) << c.file << ": " << error;
    EXPECT_STREQ(format->muxer, c.muxer);
    EXPECT_STREQ(format->video_encoder, c.video);
    EXPECT_STREQ(format->audio_encoder, c.audio);
    EXPECT_EQ(format->audio_at_card_rate, c.at_card_rate);
  }
}

TEST(RecordFormat, OtherExtensionsAreNamedInTheRefusal) {
  for (const auto& [file, named] : {std::pair{"melt.avi", "\".avi\""},
                                    {"melt.mp4.gif", "\".gif\""},
                                    {"melt", "without an extension"}}) {
    std::string error;
    EXPECT_FALSE(recordFormatFor(file, error)) << file;
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

TEST(RecordFormat, PathsThatCannotBeWrittenAreFoundWithoutOpeningThem) {
  test::TempDir dir;
  dir.write("kept.mkv", std::string("kept"));
  EXPECT_EQ(unwritablePathReason(dir / "new.mkv"), "");
  EXPECT_EQ(unwritablePathReason(dir / "kept.mkv"), "");
  EXPECT_NE(unwritablePathReason(dir / "missing" / "a.mkv").find("no directory"),
            std::string::npos);
  EXPECT_NE(unwritablePathReason(dir / "kept.mkv" / "a.mkv").find("no directory"),
            std::string::npos);
  EXPECT_NE(unwritablePathReason(dir.path()).find("is a directory"), std::string::npos);
  EXPECT_EQ(dir.read("kept.mkv"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.mkv"));
}

}  // namespace
}  // namespace morvo::host::record
