/*
 * Checks how a review becomes a JSON file and how its fix list becomes clipboard text.
 * export_review keeps a copy in the exports folder, names that copy in a marker while the save
 * dialog is open, then writes to the chosen path or, when no dialog opens, to the documents
 * folder. Scripted dialogs supply the answers and record what was proposed. The folders come from
 * process-wide environment variables, so tests that redirect them put HOME or the data folder back
 * at the end.
 */
#include "control/app/export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control/app/rescue.h"
#include "documents_fixture.h"

namespace tv {
namespace export_test {
namespace {

namespace fs = std::filesystem;
using testing_app::app_with;
using testing_app::DialogLog;
using testing_app::make_session;
using testing_app::file_text;
using testing_app::TempDataDir;

// The family name feeds the proposed file name, and lang set to true selects the English messages
// that the tests compare.
std::unique_ptr<App> app_abc(const TempDataDir& data, std::shared_ptr<DialogLog> log) {
  auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}}), data, log);
  app->review.family = "Sans titre";
  app->lang = true;
  return app;
}

TEST(Export, FileNameInBothLanguages) {
  // The family is lowercased with its space turned into a hyphen, and the timestamp is cut to its
  // date. The flag picks the wording: "review-pass2" when true, "controle-passe3" when false.
  EXPECT_EQ(export_file_name("Sans titre", true, 2, "2025-03-14T09:00:00Z"),
            "sans-titre-review-pass2-2025-03-14.json");
  EXPECT_EQ(export_file_name("Sans titre", false, 3, "2025-03-14T09:00:00Z"),
            "sans-titre-controle-passe3-2025-03-14.json");
}

TEST(Export, MarksInWholeUnitsHalvesAwayFromZero) {
  TempDataDir data;
  auto app = app_abc(data, nullptr);
  // The values tell rounding rules apart: 12.5 gives 13 where half-to-even would give 12, and
  // -12.5 gives -13 where rounding halves upward would give -12. 2.4999 stays below the half and
  // gives 2.
  app->review.passes[0].st["a"] =
      Entry{"fix", "", {Mark{12.5, -3.5, "", ""}, Mark{-12.5, 2.4999, "Bold", "n"}}};
  const ExportDocument doc = build_export_document(*app);
  ASSERT_EQ(doc.liste_a_corriger.size(), 1u);
  EXPECT_EQ(doc.liste_a_corriger[0].reperes,
            (std::vector<Repere>{{13, -4, "", ""}, {-13, 2, "Bold", "n"}}));
  const fs::path out = data.path() / "out.json";
  export_review_to_path(*app, out.string());
  const std::string text = file_text(out);
  // Rounded coordinates are still written as decimals, 13.0 and not 13.
  EXPECT_NE(text.find("\"x\": 13.0,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"y\": -4.0,\n"), std::string::npos) << text;
  EXPECT_EQ(app->notice, "Review exported: out.json");
}

// The dialog's view of the exports folder, to see the marker while it is open.
class WatchingDialogs : public StderrDialogs {
 public:
  // Left at its default it has no path and a false flag, which export_review takes as a cancel.
  SaveChoice answer;
  std::string marker_text;
  std::string proposed;
  // The marker has to be read inside this call, because it is gone once export_review returns.
  SaveChoice save_file(std::string_view, std::string_view name, const FileFilter&) override {
    proposed = std::string(name);
    const fs::path marker = exports_dir() / (".export-en-cours-" + std::to_string(::getpid()));
    std::ifstream in(marker);
    std::getline(in, marker_text);
    return answer;
  }
};

TEST(Export, KeepsTheTwentyNewestAndNeverTheMarkers) {
  TempDataDir data;
  auto app = app_abc(data, nullptr);
  auto dialogs = std::make_unique<WatchingDialogs>();
  // The app takes ownership of the dialogs below; this reference stays valid as long as the app
  // holds them.
  WatchingDialogs& watch = *dialogs;
  app->dialogs = std::move(dialogs);
  const fs::path exports = exports_dir();
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 21; ++i) {  // old-00 is the oldest
    const fs::path p = exports / ("old-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".json");
    std::ofstream(p) << "{}";
    // Times are set by hand because files written in one burst could not be ordered reliably.
    // old-00 is 100 hours old and old-20 is 80, all older than the new export.
    fs::last_write_time(p, now - std::chrono::hours(100 - i));
  }
  // These are older than every export, so a cleanup going by age alone would delete them first.
  // std::filesystem gives ".json" no extension and ".JSON" is a different one, so neither counts
  // as an export here.
  for (const char* other : {".export-en-cours-99", "notes.txt", ".json", "x.JSON"}) {
    std::ofstream(exports / other) << "x";
    fs::last_write_time(exports / other, now - std::chrono::hours(500));
  }
  export_review(*app);  // the dialog is cancelled

  const fs::path kept = exports / watch.proposed;
  EXPECT_EQ(watch.marker_text, kept.string());  // while the dialog was open
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(exports / (".export-en-cours-" + std::to_string(::getpid()))));
  // With the new copy there are 22 exports, so the two oldest go and 20 remain.
  EXPECT_FALSE(fs::exists(exports / "old-00.json"));
  EXPECT_FALSE(fs::exists(exports / "old-01.json"));
  EXPECT_TRUE(fs::exists(exports / "old-02.json"));
  for (const char* other : {".export-en-cours-99", "notes.txt", ".json", "x.JSON"})
    EXPECT_TRUE(fs::exists(exports / other)) << other;
  std::size_t json = 0;
  for (const auto& e : fs::directory_iterator(exports)) json += e.path().extension() == ".json";
  EXPECT_EQ(json, 20u);
  EXPECT_FALSE(app->notice);  // a cancel says nothing
}

TEST(Export, SavedWhereChosenOrInDocumentsWhenNoDialogOpens) {
  TempDataDir data;
  const char* home = std::getenv("HOME");
  // Copied into a string, since the pointer from getenv may not outlive the setenv below.
  const std::string saved_home = home ? home : "";
  ::setenv("HOME", data.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (data.path() / "config").c_str(), 1);
  fs::create_directories(data.path() / "Documents");

  auto log = std::make_shared<DialogLog>();
  auto app = app_abc(data, log);
  app->review.passes[0].st["b"] = Entry{"fix", "n", {}};
  const fs::path chosen = data.path() / "chosen.json";
  // One answer for each export_review call, in order: a chosen file, twice a dialog that could not
  // open, then a path in a folder that does not exist.
  log->saves.push_back(SaveChoice{chosen.string(), false});
  log->saves.push_back(SaveChoice{std::nullopt, true});
  log->saves.push_back(SaveChoice{std::nullopt, true});
  log->saves.push_back(SaveChoice{(data.path() / "no" / "such" / "x.json").string(), false});

  export_review(*app);
  EXPECT_EQ(log->titles.back(), "Export the review");
  EXPECT_NE(file_text(chosen).find("\"nom\": \"b\""), std::string::npos);
  EXPECT_EQ(app->notice, "Review exported: chosen.json");

  const std::string name = log->proposed_names.back();
  export_review(*app);
  export_review(*app);
  const fs::path first = data.path() / "Documents" / name;
  // The name is already taken by the first export, so the second gets " 2" before the extension;
  // dropping five characters removes ".json".
  const fs::path second = data.path() / "Documents" / (name.substr(0, name.size() - 5) + " 2.json");
  EXPECT_TRUE(fs::exists(first));
  EXPECT_EQ(app->notice,
            "The save window could not open. Review exported to " + second.string());
  // A notice goes three seconds after its notice_time, so a time set more than six seconds ahead
  // keeps this longer message up for over nine.
  EXPECT_GT(app->notice_time, app->frame_time + 6);

  export_review(*app);
  ASSERT_EQ(log->errors.size(), 1u);
  // rfind from position 0 tests for a prefix: the error text must start with the path that could
  // not be written.
  EXPECT_EQ(log->errors[0].rfind((data.path() / "no" / "such" / "x.json").string() + ": ", 0), 0u);

  ::setenv("HOME", saved_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

// No documents folder: an export whose dialog ends without an answer (it
// could not open, or a stop signal closed it) is the copy kept in exports,
// once.
TEST(Export, WithoutADocumentsFolderTheExportIsWrittenOnce) {
  TempDataDir data;
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("HOME", (data.path() / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (data.path() / "config").c_str(), 1);
  auto log = std::make_shared<DialogLog>();
  auto app = app_abc(data, log);
  // HOME points at a folder that is never created, so there is no Documents folder to fall back
  // to.
  log->saves.push_back(SaveChoice{std::nullopt, true});
  export_review(*app);
  std::vector<std::string> exported;
  for (const auto& e : fs::directory_iterator(data.path() / "exports"))
    if (e.path().extension() == ".json") exported.push_back(e.path().filename().string());
  // Comparing the whole list also catches a second copy, such as one with " 2" in its name.
  EXPECT_EQ(exported, std::vector<std::string>{log->proposed_names.back()});
  EXPECT_EQ(app->notice, "The save window could not open. Review exported to " +
                             (data.path() / "exports" / log->proposed_names.back()).string());
  ::setenv("HOME", saved_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

// With no save dialog, the export goes to the desktop's documents folder
// as user-dirs.dirs names it (a German desktop's "$HOME/Dokumente"), else
// to ~/Documents; a setting that names no usable folder counts as none.
TEST(Export, TheDesktopsDocumentsFolderWhenNoDialogOpens) {
  struct Case {
    const char* what;
    // An "@" stands for the data folder, whose path is not known until the loop creates it.
    std::string line;       // of user-dirs.dirs; empty: no file
    const char* expected;   // folder under HOME the export lands in
  };
  const Case cases[] = {
      {"$HOME/Dokumente", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "Dokumente"},
      {"an absolute path", "XDG_DOCUMENTS_DIR=\"@/Papiers\"", "Papiers"},
      {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"", "Documents"},
      {"a folder that does not exist", "XDG_DOCUMENTS_DIR=\"$HOME/Absent\"", "Documents"},
      {"no file", "", "Documents"},
  };
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so HOME and XDG_CONFIG_HOME are set again every time round and
    // no earlier export or setting carries over.
    TempDataDir data;
    ::setenv("HOME", data.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (data.path() / "config").c_str(), 1);
    // All three exist in every case, so the export's place depends on the setting and not on which
    // folder happens to be there. "Absent" is deliberately not among them.
    for (const char* folder : {"Documents", "Dokumente", "Papiers"})
      fs::create_directories(data.path() / folder);
    if (!c.line.empty()) {
      fs::create_directories(data.path() / "config");
      std::string line = c.line;
      if (const std::size_t at = line.find('@'); at != std::string::npos)
        line.replace(at, 1, data.path().string());
      // The comment and the other keys around the line make sure that the documents key is the one
      // picked out.
      std::ofstream(data.path() / "config" / "user-dirs.dirs")
          << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << line
          << "\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    }
    auto log = std::make_shared<DialogLog>();
    auto app = app_abc(data, log);
    log->saves.push_back(SaveChoice{std::nullopt, true});
    export_review(*app);
    const std::string name = log->proposed_names.back();
    EXPECT_TRUE(fs::exists(data.path() / c.expected / name)) << app->notice.value_or("");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ::setenv("HOME", saved_home.c_str(), 1);
}

// What the marker holds while the save dialog is open: the next start,
// wherever it runs, must find the kept copy from it.
class MarkerReadingDialogs : public testing_app::FakeDialogs {
 public:
  using FakeDialogs::FakeDialogs;
  std::string marker_text;
  SaveChoice save_file(std::string_view, std::string_view, const FileFilter&) override {
    const std::string marker = std::string(kExportMarkerPrefix) + std::to_string(::getpid());
    marker_text = file_text(exports_dir() / marker);
    // Answers as a cancel, so the kept copy is all that the export leaves.
    return SaveChoice{};
  }
};

TEST(Export, TheMarkerNamesTheKeptCopyInFull) {
  TempDataDir data;
  const fs::path cwd = fs::current_path();
  // The data folder is given as a relative path below, which resolves against this directory. A
  // marker repeating it as given would be useless to a start made from elsewhere.
  fs::current_path(data.path());
  ::setenv("TARVENEL_CONTROL_DATA", "relative-data", 1);
  auto app = app_abc(data, nullptr);
  auto dialogs = std::make_unique<MarkerReadingDialogs>(std::make_shared<DialogLog>());
  MarkerReadingDialogs* seen = dialogs.get();
  app->dialogs = std::move(dialogs);
  export_review(*app);
  const fs::path named = seen->marker_text;
  EXPECT_TRUE(named.is_absolute()) << named;
  EXPECT_TRUE(fs::is_regular_file(named)) << named;
  // Taking the last folder name from the path itself pins the parent folders without fixing what
  // the exports folder is called.
  EXPECT_EQ(named.parent_path(), data.path() / "relative-data" / named.parent_path().filename());
  // Restored before data is destroyed, so the process is not left in a removed directory.
  fs::current_path(cwd);
  ::setenv("TARVENEL_CONTROL_DATA", data.path().c_str(), 1);
}

// A chosen path that is a link stays one: the file it names gets the export.
TEST(Export, WritesThroughALinkTheUserChose) {
  TempDataDir data;
  auto log = std::make_shared<DialogLog>();
  auto app = app_abc(data, log);
  const fs::path target = data.path() / "real.json";
  const fs::path link = data.path() / "link.json";
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  export_review_to_path(*app, link.string());
  // symlink_status looks at the link itself. Writing a new file and renaming it over the link
  // would replace it and leave the target at "old".
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_NE(file_text(target).find("\"statuts\""), std::string::npos);
  EXPECT_EQ(app->notice, "Review exported: link.json");
}

TEST(Export, CopiesTheFixListToTheClipboard) {
  TempDataDir data;
  auto log = std::make_shared<DialogLog>();
  auto app = app_abc(data, log);
  copy_fix_list(*app);
  // With no "fix" entry the clipboard is not touched, so whatever the user had copied stays.
  EXPECT_EQ(app->notice, "Nothing to fix yet.");
  EXPECT_TRUE(log->clipboard.empty());

  auto& st = app->review.passes[0].st;
  st["a"] = Entry{"fix", "panse", {}};
  st["b"] = Entry{"fix", "", {}};
  st["c"] = Entry{"fix", "trop gras", {}};
  copy_fix_list(*app);
  ASSERT_EQ(log->clipboard.size(), 1u);
  // Each line holds the character, the name and the note, separated by tabs, with no newline after
  // the last. An empty note becomes "no note".
  EXPECT_EQ(log->clipboard[0], "a\ta\tpanse\nb\tb\tno note\nc\tc\ttrop gras");
  EXPECT_EQ(app->notice, "3 glyph(s) copied");
}

TEST(CopyFixList, PairsReadAsTheListShowsThemAndTheExportKeepsTheirNames) {
  ExportDocument doc;
  doc.liste_a_corriger = {ExportItem{}, ExportItem{}, ExportItem{}};
  doc.liste_a_corriger[0].car = "\u0628\u0627";
  // The stored name uses a right arrow in logical order. In the list text the Arabic pair gets a
  // left arrow, the Latin pair keeps its right arrow, and the single glyph has none.
  doc.liste_a_corriger[0].nom = "\u0628\u2192\u0627";  // beh then alef
  doc.liste_a_corriger[1].car = "an";
  doc.liste_a_corriger[1].nom = "a\u2192n";
  doc.liste_a_corriger[2].car = "b";
  doc.liste_a_corriger[2].nom = "b";
  EXPECT_EQ(fix_list_text(doc, true),
            "\u0628\u0627\t\u0628\u2190\u0627\tno note\nan\ta\u2192n\tno note\nb\tb\tno note");
  // The arrow is turned in the text alone; the document, which is what gets exported, keeps its
  // name.
  EXPECT_EQ(doc.liste_a_corriger[0].nom, "\u0628\u2192\u0627");
}

}  // namespace
}  // namespace export_test
}  // namespace tv
