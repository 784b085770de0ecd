#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvo::host {

// Where the data files are looked for when no directory is named.
struct DataSearch {
  std::filesystem::path current;     // the host's current directory
  std::filesystem::path executable;  // the running binary; empty when unknown
  // The build tree the binary was built in, and its source tree's shipped
  // data directory.
  std::filesystem::path build_tree;
  std::filesystem::path source_assets;
  // The recording module as that build tree makes it.
  std::filesystem::path built_record_module = {};
};

// The search for this binary: the running binary as the system names it, and
// the trees it was built from.
DataSearch dataSearchForThisBinary(const std::filesystem::path& current);

// True when `directory` holds either data file, not empty.
bool holdsDataFile(const std::filesystem::path& directory);

// The directory the presentation sees when none is named: the current one if
// it holds either data file; else the first shipped data directory that does
// (the source tree's assets/ for a binary inside its build tree, then
// PREFIX/share/morvo for PREFIX/bin/morvo); else the current one, where
// the presentation creates the missing files empty and its checks refuse
// them.
std::filesystem::path findDataDirectory(const DataSearch& search);

// Where the recording module must be for this binary, as the data files
// are found: the build tree's own for a binary inside its build tree, else
// PREFIX/lib/morvo/record.so for PREFIX/bin/morvo; empty when the binary is
// unknown.
std::filesystem::path recordModulePath(const DataSearch& search);

}  // namespace morvo::host
