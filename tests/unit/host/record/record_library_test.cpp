#include "host/record/record_library.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/harness.hpp"

namespace morvo::host::record {
namespace {

TEST(RecordLibrary, TheBuiltModuleGivesItsWholeTableOnce) {
  std::string error;
  const MorvoRecordModule* module = loadRecordModule(MORVO_BUILT_RECORD_MODULE, error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(module->abi, static_cast<uint32_t>(MORVO_RECORD_MODULE_ABI));
  EXPECT_GE(module->size, sizeof(MorvoRecordModule));
  for (const void* entry : {reinterpret_cast<const void*>(module->video_check),
                            reinterpret_cast<const void*>(module->video_open),
                            reinterpret_cast<const void*>(module->video_start_audio),
                            reinterpret_cast<const void*>(module->video_add_frame),
                            reinterpret_cast<const void*>(module->video_add_audio),
                            reinterpret_cast<const void*>(module->video_finish),
                            reinterpret_cast<const void*>(module->video_error),
                            reinterpret_cast<const void*>(module->video_close)}) {
    EXPECT_NE(entry, nullptr);
  }
  EXPECT_EQ(loadRecordModule(MORVO_BUILT_RECORD_MODULE, error), module);
}

TEST(RecordLibrary, WhatIsNoModuleIsRefusedWithItsPath) {
  test::ScratchDirectory dir;
  dir.write("junk.so", std::string("not a shared object"));
  struct Case {
    std::string name;
    std::filesystem::path path;
    std::string said;
  };
  const Case cases[] = {
      {"unknown place", {}, "no recording module at an unknown place"},
      {"missing", dir / "record.so", "no recording module at " + (dir / "record.so").string()},
      {"a directory", dir.path(), "no recording module at " + dir.path().string()},
      {"not a shared object", dir / "junk.so", (dir / "junk.so").string() + " cannot be loaded"},
      // A shared object without the entry point.
      {"another library", "/lib/x86_64-linux-gnu/libm.so.6", "is not this program's"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(loadRecordModule(c.path, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
  }
}

TEST(RecordLibrary, TheModuleChecksARecordingWithoutOpeningIt) {
  std::string error;
  const MorvoRecordModule* module = loadRecordModule(MORVO_BUILT_RECORD_MODULE, error);
  ASSERT_NE(module, nullptr) << error;
  test::ScratchDirectory dir;
  char reason[16] = {};
  EXPECT_EQ(module->video_check((dir / "melt.mkv").c_str(), reason, sizeof reason), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "melt.mkv"));
  // A message longer than the buffer is cut to fit.
  EXPECT_EQ(module->video_check((dir / "melt.avi").c_str(), reason, sizeof reason), 0);
  EXPECT_EQ(std::string(reason), "cannot write \".");
}

}  // namespace
}  // namespace morvo::host::record
