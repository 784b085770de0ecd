#include "host/sdl/screenshot_directory.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"

namespace morvo::host {
namespace {

using test::PrintTo;

struct DirectoryCase {
  const char* name;
  PicturesSettings settings;
  const char* directory;
};

// As xdg-user-dirs writes the file, with a comment and the other entries.
const std::string kWritten =
    "# This file is written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
    "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

const DirectoryCase kDirectoryCases[] = {
    {"environment_first", {"/srv/pictures", "/home/ana", kWritten}, "/srv/pictures/morvo"},
    {"user_dirs_under_home", {std::nullopt, "/home/ana", kWritten}, "/home/ana/Bilder/morvo"},
    {"user_dirs_absolute",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=\"/media/photos\"\n"},
     "/media/photos/morvo"},
    {"user_dirs_spaced_and_escaped",
     {std::nullopt, "/home/ana", "  XDG_PICTURES_DIR = \"$HOME/My \\\"Pics\\\"\"\n"},
     "/home/ana/My \"Pics\"/morvo"},
    {"last_line_wins",
     {std::nullopt, "/home/ana", kWritten + "XDG_PICTURES_DIR=\"$HOME/Later\"\n"},
     "/home/ana/Later/morvo"},
    {"home_itself_when_disabled",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=\"$HOME\"\n"},
     "/home/ana/morvo"},
    {"relative_environment_is_passed_over",
     {"pictures", "/home/ana", std::nullopt},
     "/home/ana/Pictures/morvo"},
    {"empty_environment_is_passed_over", {"", "/home/ana", kWritten}, "/home/ana/Bilder/morvo"},
    {"relative_user_dirs_is_passed_over",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=\"Pictures\"\n"},
     "/home/ana/Pictures/morvo"},
    {"unquoted_is_passed_over",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=$HOME/Bilder\n"},
     "/home/ana/Pictures/morvo"},
    {"unclosed_quote_is_passed_over",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=\"$HOME/Bilder\n"},
     "/home/ana/Pictures/morvo"},
    {"another_variable_is_not_home",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n"},
     "/home/ana/Pictures/morvo"},
    {"similar_key_is_another",
     {std::nullopt, "/home/ana", "XDG_PICTURES_DIRS=\"/elsewhere\"\n"},
     "/home/ana/Pictures/morvo"},
    {"no_user_dirs", {std::nullopt, "/home/ana", std::nullopt}, "/home/ana/Pictures/morvo"},
    {"no_home", {std::nullopt, std::nullopt, kWritten}, "/run/here/capture"},
    {"no_home_but_an_absolute_entry",
     {std::nullopt, std::nullopt, "XDG_PICTURES_DIR=\"/media/photos\"\n"},
     "/media/photos/morvo"},
};

class ScreenshotDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ScreenshotDirectory, FollowsTheEnvironmentThenUserDirsThenPictures) {
  EXPECT_EQ(screenshotDirectory(GetParam().settings, "/run/here/capture"),
            std::filesystem::path(GetParam().directory));
}

INSTANTIATE_TEST_SUITE_P(Settings, ScreenshotDirectory, ::testing::ValuesIn(kDirectoryCases),
                         test::caseName<DirectoryCase>);

}  // namespace
}  // namespace morvo::host
