#include "host/record/record_format.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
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
  test::ScratchDirectory dir;
  dir.write("kept.mkv", std::string("kept"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string error;
  const auto mkv = recordFormatFor("a.mkv", error);
  const auto mp4 = recordFormatFor("a.mp4", error);
  ASSERT_TRUE(mkv && mp4) << error;
  struct Case {
    std::filesystem::path file;
    const RecordFormat& format;
    std::string reason;  // empty: it can be written
  };
  const Case cases[] = {
      {dir / "new.mkv", *mkv, ""},
      {dir / "kept.mkv", *mkv, ""},
      {dir / "fifo", *mkv, ""},
      {dir / "missing" / "a.mkv", *mkv, std::strerror(ENOENT)},
      {dir / "kept.mkv" / "a.mkv", *mkv, std::strerror(ENOTDIR)},
      {dir.path(), *mkv, std::strerror(EISDIR)},
      {dir / "fifo", *mp4, "FIFO"},
  };
  for (const Case& c : cases) {
    const std::string reason = unwritablePathReason(c.file, c.format);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "") << c.file;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.file << ": " << reason;
    }
  }
  EXPECT_EQ(dir.read("kept.mkv"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.mkv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.mkv.part"));
}

}  // namespace
}  // namespace morvo::host::record
