#include "host/sdl/screenshot_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace morvo::host {

namespace {

constexpr const char* kKey = "XDG_PICTURES_DIR";
constexpr const char* kHomeVariable = "$HOME";

bool absolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// $HOME, or the home the password database gives when it is not set.
std::optional<std::string> homeDirectory() {
  if (auto home = environmentValue("HOME"); home && absolute(*home)) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      absolute(found->pw_dir)) {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> fileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The value of one line `KEY="value"`, the quoted part with its escapes
// undone; nothing when the line is not one.
std::optional<std::string> quotedValue(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, std::char_traits<char>::length(kKey), kKey) != 0)
    return std::nullopt;
  at = line.find_first_not_of(" \t", at + std::char_traits<char>::length(kKey));
  if (at == std::string::npos || line[at] != '=') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  std::string value;
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') return value;
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value.push_back(line[at]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> picturesDirectoryIn(const std::string& user_dirs,
                                                         const std::optional<std::string>& home) {
  std::optional<std::filesystem::path> found;
  std::istringstream lines(user_dirs);
  for (std::string line; std::getline(lines, line);) {
    const std::optional<std::string> value = quotedValue(line);
    if (!value) continue;
    const std::string prefix = kHomeVariable;
    if (value->compare(0, prefix.size(), prefix) == 0 &&
        (value->size() == prefix.size() || (*value)[prefix.size()] == '/')) {
      if (!home) continue;
      found = std::filesystem::path(*home + value->substr(prefix.size())).lexically_normal();
    } else if (absolute(*value)) {
      found = std::filesystem::path(*value).lexically_normal();
    }
  }
  return found;
}

std::filesystem::path screenshotDirectory(const PicturesSettings& settings,
                                          const std::filesystem::path& fallback) {
  if (settings.pictures_dir && absolute(*settings.pictures_dir)) {
    return std::filesystem::path(*settings.pictures_dir) / "morvo";
  }
  if (settings.user_dirs) {
    if (const auto named = picturesDirectoryIn(*settings.user_dirs, settings.home)) {
      return *named / "morvo";
    }
  }
  if (settings.home) return std::filesystem::path(*settings.home) / "Pictures" / "morvo";
  return fallback;
}

std::filesystem::path screenshotDirectory() {
  PicturesSettings settings;
  settings.pictures_dir = environmentValue(kKey);
  settings.home = homeDirectory();
  std::optional<std::filesystem::path> config;
  if (const auto config_home = environmentValue("XDG_CONFIG_HOME");
      config_home && absolute(*config_home)) {
    config = *config_home;
  } else if (settings.home) {
    config = std::filesystem::path(*settings.home) / ".config";
  }
  if (config) settings.user_dirs = fileText(*config / "user-dirs.dirs");
  std::error_code ec;
  return screenshotDirectory(settings, std::filesystem::current_path(ec) / "capture");
}

}  // namespace morvo::host
