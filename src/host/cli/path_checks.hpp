#pragma once

#include <filesystem>
#include <string>

namespace morvo::host {

// Why a path given on the command line cannot be used, found without
// opening or making anything: the system's own reason ("No such file or
// directory", "File name too long"), or empty when nothing is in the way.
// A check can pass and the open still fail (a file system that takes no
// new files); the launcher opens every output before it changes one.

// `file` cannot be written: it is a directory or read-only, or the
// directory it would be made in is missing or read-only. A dangling
// symbolic link is judged where it points.
std::string whyUnwritable(const std::filesystem::path& file);

// `directory` cannot be written, or made where it is missing.
std::string whyNoDirectory(const std::filesystem::path& directory);

// `file` cannot be read, or is a directory.
std::string whyUnreadable(const std::filesystem::path& file);

// `directory` cannot be read, or is not a directory.
std::string whyUnreadableDirectory(const std::filesystem::path& directory);

}  // namespace morvo::host
