#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvo::host {

// What says where the person's pictures go.
struct PicturesSettings {
  std::optional<std::string> pictures_dir;  // $XDG_PICTURES_DIR
  std::optional<std::string> home;          // the home directory
  std::optional<std::string> user_dirs;     // the text of user-dirs.dirs, when there is one
};

// The pictures directory that user-dirs.dirs names, as xdg-user-dirs writes
// it: the last line XDG_PICTURES_DIR="$HOME/..." or XDG_PICTURES_DIR="/...".
// Nothing when no line names one, or it is under a home there is none of.
std::optional<std::filesystem::path> picturesDirectoryIn(const std::string& user_dirs,
                                                         const std::optional<std::string>& home);

// Where screenshots go: morvo/ in $XDG_PICTURES_DIR when that is an absolute
// path, else in the directory user-dirs.dirs names, else in ~/Pictures;
// `fallback` without a home.
std::filesystem::path screenshotDirectory(const PicturesSettings& settings,
                                          const std::filesystem::path& fallback);

// screenshotDirectory for this process: its environment, user-dirs.dirs in
// $XDG_CONFIG_HOME or ~/.config, and capture/ in the current directory as
// the fallback.
std::filesystem::path screenshotDirectory();

}  // namespace morvo::host
