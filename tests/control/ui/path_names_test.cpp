// Every place that names a document's file, fed the same paths: a folder
// given with a trailing slash (as shell completion writes it), doubled
// slashes, a root, and bytes that are not UTF-8.

#include <gtest/gtest.h>

#include <fstream>

#include "control/app/comparison.h"
#include "control/app/export.h"
#include "control/source/path_text.h"
#include "control/ui/top_panel.h"
#include "control/ui/welcome.h"
#include "support.h"

namespace tv {
namespace path_names_test {
namespace {

namespace fs = std::filesystem;
using ui_test::DataDir;

TEST(PathNames, OneNameInEveryPlace) {
  struct Case {
    const char* path;  // under the scratch folder, unless absolute
    bool folder;       // made as a UFO folder, else as a file
    const char* name;  // what the user sees; empty: the path names nothing
    const char* raw;   // the copy's own name in the snapshot
  };
  const Case cases[] = {
      {"a.ufo/", true, "a.ufo", "a.ufo"},
      {"x/b.ufo//", true, "b.ufo", "b.ufo"},
      {"/", true, "", ""},
      {"bad\xFF.ttf", false, "bad\xEF\xBF\xBD.ttf", "bad\xFF.ttf"},
  };
  DataDir data;
  const fs::path root = data.path() / "work";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const bool absolute = c.path[0] == '/';
    const fs::path path = absolute ? fs::path(c.path) : fs::path(root.native() + "/" + c.path);
    if (!absolute) {
      if (c.folder) {
        fs::create_directories(path);
        std::ofstream(path / "metainfo.plist") << "plist";
      } else {
        fs::create_directories(root);
        std::ofstream(path) << "font bytes";
      }
    }
    const std::string name = c.name;
    const std::vector<std::string> listed =
        name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};

    EXPECT_EQ(collect_file_names({path}), listed) << "tab";
    // The Font page and the previous version's caption: one label each,
    // never blank.
    EXPECT_EQ(file_label(path), name.empty() ? std::string(c.path) : name) << "label";
    EXPECT_EQ(recent_labels({path.string()}).names, name) << "Recent";

    auto app = ui_test::app_with_rows(1, data);
    app->source->paths = {path};
    EXPECT_EQ(build_export_document(*app).fichier, name) << "export";

    // A pass of its own for each case: a copy that fails keeps an earlier
    // pass's folder of that number as it was.
    const std::size_t number = static_cast<std::size_t>(&c - cases) + 2;
    const std::vector<std::string> copies = snapshot_source({path}, "k", number);
    const fs::path folder = snapshot_folder("k", number);
    if (name.empty()) {
      EXPECT_TRUE(copies.empty());
      EXPECT_FALSE(fs::exists(folder)) << "an empty snapshot folder is left";
      continue;
    }
    EXPECT_EQ(copies, std::vector<std::string>{path_text(folder / name)}) << "snapshot";
    const fs::path copy = folder / c.raw;
    EXPECT_TRUE(fs::exists(c.folder ? copy / "metainfo.plist" : copy)) << copy;
  }
}

}  // namespace
}  // namespace path_names_test
}  // namespace tv
