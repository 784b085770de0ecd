#include "host/cli/data_directory.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/intro_sequence.hpp"
#include "gif/gif_state.hpp"

namespace morvo::host {

namespace {

bool isInside(const std::filesystem::path& path, const std::filesystem::path& tree) {
  std::error_code ec;
  const std::filesystem::path inner = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path outer = std::filesystem::weakly_canonical(tree, ec);
  if (ec || outer.empty()) return false;
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace

DataSearch dataSearchForThisBinary(const std::filesystem::path& current) {
  std::error_code ec;
  DataSearch search{current, std::filesystem::read_symlink("/proc/self/exe", ec), MORVO_BUILD_TREE,
                    MORVO_SOURCE_ASSETS, MORVO_BUILT_RECORD_MODULE};
  if (ec) search.executable.clear();
  return search;
}

namespace {

// An empty file is what a run with a missing data file leaves behind: it
// holds no data, and must not hide the shipped files from the next run.
bool isDataFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 &&
         !ec;
}

}  // namespace

bool holdsDataFile(const std::filesystem::path& directory) {
  return isDataFile(directory / app::kSoundFile) || isDataFile(directory / gif::kPictureFileName);
}

std::filesystem::path findDataDirectory(const DataSearch& search) {
  if (holdsDataFile(search.current)) return search.current;
  std::vector<std::filesystem::path> shipped;
  if (!search.executable.empty()) {
    if (!search.build_tree.empty() && isInside(search.executable, search.build_tree)) {
      shipped.push_back(search.source_assets);
    }
    shipped.push_back(search.executable.parent_path().parent_path() / "share" / "morvo");
  }
  for (const std::filesystem::path& directory : shipped) {
    if (holdsDataFile(directory)) return directory;
  }
  return search.current;
}

std::filesystem::path recordModulePath(const DataSearch& search) {
  if (search.executable.empty()) return {};
  if (!search.build_tree.empty() && isInside(search.executable, search.build_tree)) {
    return search.built_record_module;
  }
  return search.executable.parent_path().parent_path() / "lib" / "morvo" / "record.so";
}

}  // namespace morvo::host
