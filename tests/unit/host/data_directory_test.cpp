#include "host/cli/data_directory.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/harness.hpp"

namespace morvo::test {
namespace {

// A file system with the places the search looks at: the current
// directory, a build tree with its binary, the source tree's assets and an
// installed PREFIX/bin/morvo beside PREFIX/share/morvo.
struct Layout {
  ScratchDirectory root;
  std::filesystem::path current = root / "work";
  std::filesystem::path build_tree = root / "src" / "build";
  std::filesystem::path source_assets = root / "src" / "assets";
  std::filesystem::path installed = root / "usr" / "bin" / "morvo";
  std::filesystem::path shared = root / "usr" / "share" / "morvo";

  Layout() {
    for (const auto& d : {current, build_tree, source_assets, installed.parent_path(), shared}) {
      std::filesystem::create_directories(d);
    }
  }
  void put(const std::filesystem::path& directory, const std::string& name) const {
    std::filesystem::create_directories(directory);
    std::ofstream(directory / name) << "data";
  }
};

enum class Binary { in_build_tree, installed, elsewhere, unknown };
enum class Chosen { current, source_assets, shared };

struct Case {
  std::string name;
  Binary binary;
  std::vector<std::string> in_current, in_assets, in_shared;
  Chosen chosen;
};

TEST(DataDirectory, IsTheFirstPlaceOnTheSearchPathThatHoldsADataFile) {
  const Case cases[] = {
      {"current holds the sound",
       Binary::in_build_tree,
       {"brox.wav"},
       {"brox.wav"},
       {},
       Chosen::current},
      {"current holds the picture",
       Binary::installed,
       {"vok^49.gif"},
       {},
       {"brox.wav"},
       Chosen::current},
      {"build tree binary",
       Binary::in_build_tree,
       {},
       {"brox.wav", "vok^49.gif"},
       {},
       Chosen::source_assets},
      {"build tree binary, assets with the picture only",
       Binary::in_build_tree,
       {},
       {"vok^49.gif"},
       {},
       Chosen::source_assets},
      {"installed binary",
       Binary::installed,
       {},
       {"brox.wav"},
       {"brox.wav", "vok^49.gif"},
       Chosen::shared},
      {"binary outside its build tree", Binary::elsewhere, {}, {"brox.wav"}, {}, Chosen::current},
      {"other files only",
       Binary::in_build_tree,
       {"readme"},
       {"readme"},
       {"readme"},
       Chosen::current},
      {"nothing anywhere", Binary::installed, {}, {}, {}, Chosen::current},
      {"binary unknown", Binary::unknown, {}, {"brox.wav"}, {"brox.wav"}, Chosen::current},
  };
  for (const Case& c : cases) {
    const Layout layout;
    for (const auto& f : c.in_current) layout.put(layout.current, f);
    for (const auto& f : c.in_assets) layout.put(layout.source_assets, f);
    for (const auto& f : c.in_shared) layout.put(layout.shared, f);
    host::DataSearch search{layout.current, {}, layout.build_tree, layout.source_assets};
    switch (c.binary) {
      case Binary::in_build_tree:
        search.executable = layout.build_tree / "morvo";
        break;
      case Binary::installed:
        search.executable = layout.installed;
        break;
      case Binary::elsewhere:
        search.executable = layout.root / "src" / "build-other" / "morvo";
        break;
      case Binary::unknown:
        break;
    }
    const std::filesystem::path expected = c.chosen == Chosen::current  ? layout.current
                                           : c.chosen == Chosen::shared ? layout.shared
                                                                        : layout.source_assets;
    EXPECT_EQ(host::findDataDirectory(search), expected) << c.name;
  }
}

TEST(DataDirectory, ADirectoryNamedLikeADataFileIsNoDataFile) {
  const Layout layout;
  std::filesystem::create_directories(layout.current / "brox.wav");
  layout.put(layout.source_assets, "brox.wav");
  const host::DataSearch search{layout.current, layout.build_tree / "tests" / "test_host",
                                layout.build_tree, layout.source_assets};
  EXPECT_EQ(host::findDataDirectory(search), layout.source_assets);
}

// A run with a missing file leaves it behind empty; the next run must still
// find the shipped files.
TEST(DataDirectory, AnEmptyFileLeftBehindIsNoDataFile) {
  const Layout layout;
  std::ofstream(layout.current / "brox.wav").flush();
  layout.put(layout.source_assets, "brox.wav");
  const host::DataSearch search{layout.current, layout.build_tree / "morvo", layout.build_tree,
                                layout.source_assets};
  EXPECT_EQ(host::findDataDirectory(search), layout.source_assets);
}

TEST(DataDirectory, TheRecordingModuleIsTheBuildTreesOrBesideTheInstalledBinary) {
  const Layout layout;
  const std::filesystem::path built = layout.build_tree / "lib" / "morvo" / "record.so";
  struct ModuleCase {
    std::string name;
    std::filesystem::path executable;
    std::filesystem::path module;
  };
  const ModuleCase cases[] = {
      {"build tree binary", layout.build_tree / "morvo", built},
      {"installed binary", layout.installed, layout.root / "usr" / "lib" / "morvo" / "record.so"},
      {"binary outside its build tree", layout.root / "src" / "build-other" / "morvo",
       layout.root / "src" / "lib" / "morvo" / "record.so"},
      {"binary unknown", {}, {}},
  };
  for (const ModuleCase& c : cases) {
    const host::DataSearch search{layout.current, c.executable, layout.build_tree,
                                  layout.source_assets, built};
    EXPECT_EQ(host::recordModulePath(search), c.module) << c.name;
  }
}

}  // namespace
}  // namespace morvo::test
