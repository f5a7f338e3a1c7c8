#include "control/app/comparison.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "control/app/app_new.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/passes.h"
#include "control/app/version_work.h"
#include "control/review/store.h"
#include "control/source/outlines.h"
#include "documents_fixture.h"

namespace tv {
namespace comparison_test {
namespace {

namespace fs = std::filesystem;
using testing_app::DialogLog;
using testing_app::FakeAppContext;
using testing_app::file_text;
using testing_app::TempDataDir;

const fs::path kDefconUfo = "/usr/lib/python3/dist-packages/defcon/test/testdata/TestFont.ufo";
const fs::path kPackage = fs::path(TV_FIXTURES) / "glyphs" / "Pair3.glyphspackage";

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Replaces the first `from` of the file with `to`; the file's time moves on
// so that the reload notices it.
void edit(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = file_text(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path << " has no " << from;
  text.replace(at, from.size(), to);
  write_file(path, text);
}

void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive);
}

std::unique_ptr<App> open(FakeAppContext& ctx, const fs::path& path) {
  CliOptions o;
  o.font_paths = {path.string()};
  o.language = true;
  std::unique_ptr<App> app = create_app(ctx, o);
  collect_version_job(*app, true);  // the previous version opened off the interface thread
  return app;
}

// Flags the named rows, then opens pass 2 with them.
void second_pass(App& app, const std::vector<std::string>& names) {
  for (const std::string& n : names) set_entry(app, app.source->row_by_name.at(n), "fix", "");
  new_pass(app);
  collect_version_job(app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app.review.current, 1u);
}

std::set<std::string> changed(const App& app) {
  return app.changed_rows.value_or(std::set<std::string>{"(none)"});
}

// Each kind of source: snapshotted by the new pass, then changed on disk;
// the reload finds exactly the rows whose outline changed.
TEST(Comparison, SnapshotThenChangeFindsTheChangedRows) {
  struct Case {
    const char* what;
    // Builds the document in `root`; its path.
    std::function<fs::path(const fs::path& root)> make;
    std::vector<std::string> flagged;
    // The edit, relative to the document's folder; and what changes.
    std::string file, from, to;
    std::set<std::string> want;
    std::vector<std::string> entries;  // expected under the snapshot folder
  };
  const Case cases[] = {
      {"a UFO",
       [](const fs::path& root) {
         copy_tree(kDefconUfo, root / "TestFont.ufo");
         return root / "TestFont.ufo";
       },
       {"A", "B", "C"},
       "TestFont.ufo/glyphs/B_.glif",
       "<point",
       "<point x=\"3\" y=\"7\" type=\"line\"/><point",
       {"B", "C"},  // C holds B as a component
       {"TestFont.ufo/glyphs/B_.glif", "TestFont.ufo/metainfo.plist"}},
      {"a designspace with a relative and an absolute UFO",
       [](const fs::path& root) {
         copy_tree(kDefconUfo, root / "src" / "masters" / "Light.ufo");
         copy_tree(kDefconUfo, root / "other" / "Bold.ufo");
         write_file(root / "src" / "Fam.designspace",
                    "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n"
                    "  <axes><axis tag=\"wght\" name=\"Weight\" minimum=\"100\" maximum=\"900\" "
                    "default=\"100\"/></axes>\n  <sources>\n"
                    "    <source filename=\"masters/Light.ufo\" stylename=\"Light\"><location>"
                    "<dimension name=\"Weight\" xvalue=\"100\"/></location></source>\n"
                    "    <source filename=\"" +
                        (root / "other" / "Bold.ufo").string() +
                        "\" stylename=\"Bold\"><location><dimension name=\"Weight\" "
                        "xvalue=\"900\"/></location></source>\n  </sources>\n</designspace>\n");
         return root / "src" / "Fam.designspace";
       },
       {"A", "B", "C"},
       "../other/Bold.ufo/glyphs/B_.glif",
       "<point",
       "<point x=\"3\" y=\"7\" type=\"line\"/><point",
       {"B", "C"},  // C holds B as a component
       {"src/Fam.designspace", "src/masters/Light.ufo/glyphs/A_.glif",
        "other/Bold.ufo/glyphs/C_.glif"}},
      {"a Glyphs package",
       [](const fs::path& root) {
         copy_tree(kPackage, root / "Pair3.glyphspackage");
         return root / "Pair3.glyphspackage";
       },
       {"A", "B"},
       "Pair3.glyphspackage/glyphs/A.glyph",
       "(520,0,l)",
       "(525,0,l)",
       {"A", "B"},  // B holds A as a component
       {"Pair3.glyphspackage/fontinfo.plist", "Pair3.glyphspackage/glyphs/q.glyph"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataDir data;
    FakeAppContext ctx;
    const fs::path doc = c.make(data.path() / "work");
    auto app = open(ctx, doc);
    ASSERT_TRUE(app->source) << app->notice.value_or("");
    second_pass(*app, c.flagged);

    const fs::path folder = snapshot_folder(app->document_key, 2);
    EXPECT_EQ(folder.parent_path(), data.path() / "versions");
    EXPECT_EQ(folder.filename().string().size(), 16u + 7u);  // hex digits, "-passe2"
    for (const std::string& entry : c.entries) EXPECT_TRUE(fs::exists(folder / entry)) << entry;
    const Pass& pass = app->review.passes[1];
    ASSERT_EQ(pass.before.size(), 1u);
    EXPECT_EQ(fs::path(pass.before[0]).filename(), doc.filename());
    ASSERT_TRUE(app->compare_source) << app->compare_error;
    EXPECT_EQ(changed(*app), std::set<std::string>{});

    edit(doc.parent_path() / c.file, c.from, c.to);
    reload_font(*app);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
    ASSERT_TRUE(app->compare_source) << app->compare_error;
    EXPECT_EQ(changed(*app), c.want);
  }
}

// A deleted pass takes its copy of the sources with it, and a later pass
// never overwrites the copy another pass still compares with.
TEST(Comparison, DeletedPassRemovesItsSnapshotOnly) {
  TempDataDir data;
  FakeAppContext ctx;
  copy_tree(kDefconUfo, data.path() / "work" / "TestFont.ufo");
  auto app = open(ctx, data.path() / "work" / "TestFont.ufo");
  ASSERT_TRUE(app->source);
  second_pass(*app, {"A", "B"});
  set_entry(*app, app->source->row_by_name.at("A"), "fix", "");
  new_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes.size(), 3u);
  const fs::path second = snapshot_folder(app->document_key, 2);
  const fs::path third = snapshot_folder(app->document_key, 3);
  ASSERT_TRUE(fs::exists(second));
  ASSERT_TRUE(fs::exists(third));

  select_pass(*app, 1);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ctx.log->yes_no.push_back(true);
  confirm_delete_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(third));  // what the pass left compares with

  // Pass 3 would be the next number; its folder still belongs to pass 2.
  set_entry(*app, app->source->row_by_name.at("A"), "fix", "");
  new_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes.size(), 3u);
  for (const std::string& p : app->review.passes[1].before) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_NE(app->review.passes[1].before, app->review.passes[2].before);
  for (const std::string& p : app->review.passes[2].before) EXPECT_TRUE(fs::exists(p)) << p;
}

// A review made with the data folder given as "d" (relative), opened again
// with the folder spelled from the root: "Delete this pass" on pass 3
// keeps the copy pass 2 compares with. Also for a review whose paths an
// older version stored relative, as the folder was given.
TEST(Comparison, DeletingAPassUnderAnotherSpellingOfTheDataFolderKeepsTheOthersCopy) {
  for (const bool stored_relative : {false, true}) {
    SCOPED_TRACE(stored_relative ? "paths stored relative" : "paths stored by this version");
    TempDataDir root;
    const fs::path was = fs::current_path();
    fs::current_path(root.path());
    copy_tree(kDefconUfo, root.path() / "work" / "TestFont.ufo");
    ::setenv("TARVENEL_CONTROL_DATA", "d", 1);
    std::string review_file;
    {
      FakeAppContext ctx;
      auto app = open(ctx, "work/TestFont.ufo");
      ASSERT_TRUE(app->source);
      second_pass(*app, {"A", "B"});
      set_entry(*app, app->source->row_by_name.at("A"), "fix", "");
      new_pass(*app);
      collect_version_job(*app, true);  // the work off the interface thread, waited for
      ASSERT_EQ(app->review.passes.size(), 3u);
      persist_review(*app);
      review_file = app->review_file;
    }
    if (stored_relative) {
      std::string text = file_text(review_file);
      for (const auto& [from, to] : {std::pair{(root.path() / "d").string() + "/", std::string("d/")},
                                     std::pair{(root.path() / "work").string() + "/", std::string("work/")}})
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
      ASSERT_NE(text.find("\"d/versions/"), std::string::npos);
      write_file(review_file, text);
    }
    ::setenv("TARVENEL_CONTROL_DATA", (root.path() / "d").c_str(), 1);
    fs::current_path("/");  // another folder: a relative path of the old run names nothing here
    FakeAppContext ctx;
    auto app = open(ctx, root.path() / "work" / "TestFont.ufo");
    ASSERT_TRUE(app->source);
    ASSERT_EQ(app->review.current, 2u);
    const fs::path second = snapshot_folder(app->document_key, 2);
    ctx.log->yes_no.push_back(true);
    confirm_delete_pass(*app);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
    ASSERT_EQ(app->review.current, 1u);
    EXPECT_TRUE(fs::exists(second));
    EXPECT_FALSE(fs::exists(snapshot_folder(app->document_key, 3)));
    ASSERT_FALSE(app->review.passes[1].before.empty());
    for (const std::string& p : app->review.passes[1].before) {
      EXPECT_TRUE(fs::path(p).is_absolute()) << p;
      EXPECT_TRUE(fs::exists(p)) << p;
    }
    EXPECT_TRUE(app->compare_source) << app->compare_error;  // pass 2 still has its previous version
    EXPECT_EQ(app->review.paths, std::vector<std::string>{(root.path() / "work" / "TestFont.ufo").string()});
    fs::current_path(was);
  }
}

// A pass whose previous version was replaced by another ("Compare with…")
// still takes its copy of the sources with it when it is deleted; the copy
// another pass compares with stays.
TEST(Comparison, DeletedPassRemovesTheSnapshotItStoppedComparingWith) {
  TempDataDir data;
  FakeAppContext ctx;
  copy_tree(kDefconUfo, data.path() / "work" / "TestFont.ufo");
  copy_tree(kDefconUfo, data.path() / "older" / "TestFont.ufo");
  auto app = open(ctx, data.path() / "work" / "TestFont.ufo");
  ASSERT_TRUE(app->source);
  second_pass(*app, {"A", "B"});
  set_entry(*app, app->source->row_by_name.at("A"), "fix", "");
  new_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes.size(), 3u);
  const fs::path second = snapshot_folder(app->document_key, 2);
  const fs::path third = snapshot_folder(app->document_key, 3);
  ASSERT_TRUE(fs::exists(second));
  ASSERT_TRUE(fs::exists(third));
  // Compare with…: a file inside a UFO chooses that UFO.
  ctx.log->open_files = {{(data.path() / "older" / "TestFont.ufo" / "metainfo.plist").string()}};
  choose_previous_version(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes[2].before,
            (std::vector<std::string>{(data.path() / "older" / "TestFont.ufo").string()}));
  EXPECT_TRUE(fs::exists(third));  // kept while its pass lives
  ctx.log->yes_no.push_back(true);
  confirm_delete_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_FALSE(fs::exists(third));
  EXPECT_TRUE(fs::exists(second));  // pass 2 compares with it
  EXPECT_TRUE(fs::exists(data.path() / "older" / "TestFont.ufo"));
}

TEST(Comparison, DesignspaceCopyRewritesOnlyAbsoluteSources) {
  TempDataDir data;
  const fs::path root = data.path() / "work";
  copy_tree(kDefconUfo, root / "a" / "Light.ufo");
  copy_tree(kDefconUfo, root / "b" / "Bold & Co.ufo");
  const std::string absolute = (root / "b" / "Bold &amp; Co.ufo").string();
  const std::string text =
      "<?xml version='1.0'?>\n<!-- keep me -->\n<designspace format=\"4.1\">\n<axes><axis "
      "tag=\"wght\" name=\"W\" minimum=\"1\" maximum=\"2\" default=\"1\"/></axes>\n<sources>\n"
      "<source filename='../a/Light.ufo'><location><dimension name=\"W\" xvalue=\"1\"/>"
      "</location></source>\n<source filename=\"" +
      absolute +
      "\"><location><dimension name=\"W\" xvalue=\"2\"/></location></source>\n</sources>\n"
      "</designspace>\n";
  write_file(root / "ds" / "F.designspace", text);
  const std::vector<std::string> copies = snapshot_source({root / "ds" / "F.designspace"}, "k", 3);
  const fs::path folder = snapshot_folder("k", 3);
  ASSERT_EQ(copies, std::vector<std::string>{(folder / "ds" / "F.designspace").string()});
  std::string want = text;
  want.replace(want.find(absolute), absolute.size(), "../b/Bold &amp; Co.ufo");
  EXPECT_EQ(file_text(copies[0]), want);
  EXPECT_TRUE(fs::exists(folder / "a" / "Light.ufo" / "glyphs" / "A_.glif"));
  EXPECT_TRUE(fs::exists(folder / "b" / "Bold & Co.ufo" / "glyphs" / "A_.glif"));
}

TEST(Comparison, SnapshotOfCompiledFontsAndItsFailures) {
  TempDataDir data;
  const fs::path a = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const fs::path b = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const fs::path folder = snapshot_folder("key", 2);
  fs::create_directories(folder);
  write_file(folder / "left-over.txt", "from a deleted pass 2");
  EXPECT_EQ(snapshot_source({a, b}, "key", 2),
            (std::vector<std::string>{(folder / a.filename()).string(),
                                      (folder / b.filename()).string()}));
  EXPECT_FALSE(fs::exists(folder / "left-over.txt"));
  EXPECT_EQ(file_text(folder / b.filename()), file_text(b));

  EXPECT_TRUE(snapshot_source({a, "/no/such/font.ttf"}, "key", 4).empty());
  EXPECT_TRUE(snapshot_source({"/"}, "key", 5).empty());  // no file name
}

TEST(Comparison, FolderCopyStaysInsideTheTree) {
  TempDataDir data;
  const fs::path src = data.path() / "Font.ufo";
  fs::create_directories(src / "glyphs");
  write_file(src / "glyphs" / "a.glif", "a");
  write_file(data.path() / "secret.txt", "outside");
  fs::create_symlink("a.glif", src / "glyphs" / "inner.glif");
  fs::create_symlink(data.path() / "secret.txt", src / "glyphs" / "outer.glif");
  fs::create_directory_symlink(data.path(), src / "up");
  const fs::path dst = data.path() / "copy" / "Font.ufo";
  ASSERT_TRUE(copy_dir_recursive(src, dst).ok());
  EXPECT_EQ(file_text(dst / "glyphs" / "inner.glif"), "a");
  EXPECT_FALSE(fs::is_symlink(dst / "glyphs" / "inner.glif"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "glyphs" / "outer.glif")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "up")));
  EXPECT_FALSE(copy_dir_recursive(data.path() / "nothing", dst).ok());
}

// A row drawn in neither version at a matched master did not change: with
// nothing to compare, calling it changed would flag every such row.
TEST(Comparison, AbsentInBothVersionsIsUnchanged) {
  TempDataDir data;
  {
    // Neither document draws anything (compiled fonts with no font behind).
    auto app = testing_app::app_with(testing_app::make_session({{"a", {0x61}}, {"b", {0x62}}}),
                                     data);
    app->compare_source = testing_app::make_session({{"a", {0x61}}, {"b", {0x62}}});
    app->changed_rows_stale = true;
    compute_changed_rows(*app);
    EXPECT_EQ(changed(*app), std::set<std::string>{});
  }
  {
    // Joins mode where both builds failed: no pair can be drawn in either.
    FakeAppContext ctx;
    const fs::path blank = fs::path(TV_FIXTURES) / "source" / "blank_family.tarvenel";
    auto app = open(ctx, blank);
    ASSERT_TRUE(app->source);
    switch_mode(*app, true);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
    ASSERT_FALSE(app->source->rows.empty());
    app->review.passes[app->review.current].before = {blank.string()};
    for (int i = 0; i < 200 && !app->changed_rows; ++i) {
      load_comparison(*app);
      collect_version_job(*app, true);  // the work off the interface thread, waited for
      compute_changed_rows(*app);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(poll_context_state(*app->source).kind, ContextStatus::Kind::Failed);
    EXPECT_EQ(changed(*app), std::set<std::string>{});
  }
}

// Two sources are compared point for point: a point moved by one unit is
// a change, though the loose test of a source against a compiled font
// (areas and boxes) would let it pass.
TEST(Comparison, SourcesAreComparedPointForPoint) {
  TempDataDir data;
  const fs::path now = data.path() / "now.tarvenel", before = data.path() / "before.tarvenel";
  fs::copy_file(fs::path(TV_FIXTURES) / "source" / "joins.tarvenel", now);
  fs::copy_file(now, before);
  edit(before, "[320, 20, \"Line\"]", "[321, 20, \"Line\"]");  // in n
  FakeAppContext ctx;
  auto app = open(ctx, now);
  ASSERT_TRUE(app->source);
  app->review.passes[app->review.current].before = {before.string()};
  load_comparison(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_TRUE(app->compare_source);
  compute_changed_rows(*app);
  EXPECT_EQ(changed(*app), std::set<std::string>{"n"});
}

TEST(Comparison, PreviousVersionMasters) {
  auto session = [](std::vector<std::string> names) {
    return testing_app::make_session({{"a", {}, 0}}, names);
  };
  struct Case {
    std::vector<std::string> now, before;
    std::vector<std::optional<std::size_t>> want;
  };
  const Case cases[] = {
      {{"Regular", "Bold"}, {"Light", "Regular", "Bold"}, {1, 2}},
      {{"Regular", "Black"}, {"Light", "Regular", "Bold"}, {1, std::nullopt}},
      {{"A", "B", "C"}, {"Only"}, {0, 0, 0}},
      {{"A", "B"}, {"X", "Y"}, {0, 1}},  // as many masters: by index
  };
  for (const Case& c : cases) {
    const FontSession now = session(c.now), before = session(c.before);
    for (std::size_t i = 0; i < c.now.size(); ++i) {
      SCOPED_TRACE(c.now[i]);
      EXPECT_EQ(previous_master(now, before, i), c.want[i]);
    }
  }
}

TEST(Comparison, LoadingFollowsThePassList) {
  TempDataDir data;
  FakeAppContext ctx;
  copy_tree(kDefconUfo, data.path() / "TestFont.ufo");
  auto app = open(ctx, data.path() / "TestFont.ufo");
  ASSERT_TRUE(app->source);
  Pass& pass = app->review.passes[0];

  pass.before = {(data.path() / "missing.ufo").string()};
  load_comparison(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_FALSE(app->compare_source);
  EXPECT_NE(app->compare_error.find("missing.ufo"), std::string::npos) << app->compare_error;

  pass.before = {kDefconUfo.string()};
  load_comparison(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  ASSERT_TRUE(app->compare_source) << app->compare_error;
  EXPECT_EQ(changed(*app), std::set<std::string>{});
  // Unchanged list, open previous version: nothing is redone.
  app->changed_rows = std::set<std::string>{"kept"};
  load_comparison(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(changed(*app), std::set<std::string>{"kept"});

  // The dialog: cancelled changes nothing; a choice replaces the list.
  app->review_changed = false;
  choose_previous_version(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.passes[0].before, std::vector<std::string>{kDefconUfo.string()});
  EXPECT_FALSE(app->review_changed);
  ctx.log->open_files.push_back({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  choose_previous_version(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(ctx.log->titles.back(), "Previous version of the font");
  ASSERT_TRUE(app->compare_source) << app->compare_error;
  EXPECT_TRUE(app->review_changed);
  // A source against a compiled font is compared loosely; these differ.
  EXPECT_EQ(changed(*app), (std::set<std::string>{"A", "B", "C"}));

  clear_comparison(*app);
  EXPECT_TRUE(app->review.passes[0].before.empty());
  EXPECT_FALSE(app->compare_source);
  EXPECT_FALSE(app->changed_rows);
}

}  // namespace
}  // namespace comparison_test
}  // namespace tv
