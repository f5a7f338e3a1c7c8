/*
 * Checks how create_app turns command-line options into the state of a newly opened App. A test
 * fills a CliOptions, hands it to create_app with a FakeAppContext that records what was asked of
 * the window, then reads the App's fields. Where earlier work matters, a first App saves its
 * review and a second one, created for the same font, picks it up. The TempDataDir has to be
 * declared before either App, since it holds the stored reviews.
 */
#include "control/app/app_new.h"

#include <gtest/gtest.h>

#include <fstream>

#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/version_work.h"
#include "control/review/store.h"
#include "documents_fixture.h"

namespace tv {
namespace app_new_test {
namespace {

namespace fs = std::filesystem;
using testing_app::FakeAppContext;
using testing_app::TempDataDir;

using testing_app::kKarla;
using testing_app::row_of;

// A stored review of Karla with two passes, pass `current` current; pass 2
// covers A and C.
void store_two_passes(std::uint64_t current) {
  // The caller's TempDataDir must already be alive: the review saved here is the one the test's
  // own create_app reads back.
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  auto app = create_app(ctx, o);
  // A failed ASSERT leaves only this helper; the calling test would carry on without a stored
  // review.
  ASSERT_TRUE(app->source);
  Pass second;
  second.list = std::vector<std::string>{"A", "C"};
  app->review.passes.push_back(second);
  // Counts from zero, unlike the pass number option: 1 here means pass 2.
  app->review.current = current;
  ASSERT_TRUE(save_review(app->review, app->review_file).ok());
}

// An exported glyph review naming A (to fix) and B (approved).
std::string write_export(const TempDataDir& data) {
  const fs::path path = data.path() / "export.json";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << R"({"passe": 1, "statuts": {"A": "fix", "B": "ok"},
    "liste_a_corriger": [{"nom": "A", "note": "empattement"}]})";
  return path.string();
}

TEST(AppNew, PreparesTheWindowInOrderAndAppliesLanguageAndTheme) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.language = false;
  o.theme = true;
  o.points = true;
  o.joins_mode = true;
  o.key_script = {"space"};
  o.export_path = "out.json";
  auto app = create_app(ctx, o);
  EXPECT_EQ(ctx.fonts_installed, 1);
  EXPECT_EQ(ctx.themes_applied, (std::vector<bool>{true}));
  EXPECT_EQ(ctx.palettes_asked, (std::vector<bool>{true}));
  // For these two options false stands for French and true for the light theme.
  EXPECT_EQ(app->settings.lang, Language::Fr);
  EXPECT_FALSE(app->lang);
  EXPECT_EQ(app->settings.theme, Theme::Light);
  EXPECT_TRUE(app->settings.points);
  EXPECT_TRUE(app->joins_mode);
  EXPECT_EQ(app->key_script, o.key_script);
  EXPECT_EQ(app->pending_export, "out.json");
  EXPECT_EQ(app->zoom, 1.0f);
  EXPECT_TRUE(app->review.passes.empty());
  EXPECT_TRUE(app->dialogs);
}

TEST(AppNew, WithoutAFontOnlyTheListTabApplies) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.note = "pas de fonte";
  o.fix = true;
  o.mode = ReviewFilter::Fix;
  o.group = "Grec";
  o.list_tab = ListTab::Groups;
  o.side_tab = SideTab::Font;
  o.show_old = true;
  auto app = create_app(ctx, o);
  EXPECT_EQ(app->list_tab, ListTab::Groups);
  // Unlike the list tab, the side tab asked for is dropped when no font is open.
  EXPECT_EQ(app->side_tab, SideTab::Review);
  EXPECT_EQ(app->note_text, "");
  EXPECT_EQ(app->status_filter, ReviewFilter::All);
  EXPECT_FALSE(app->group_filter);
  EXPECT_FALSE(app->show_before);
  EXPECT_FALSE(app->review_changed);
}

TEST(AppNew, GroupByEitherName) {
  TempDataDir data;
  struct Case {
    const char* name;
    std::optional<GlyphGroup> want;
  };
  // Either language's name matches, but only with the exact case: "Greek" gives group 4 and
  // "greek" gives no filter, as does an empty name.
  const Case cases[] = {{"Grec", 4}, {"Greek", 4}, {"greek", std::nullopt},
                        {"Liaisons : arabe", 24}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAppContext ctx;
    CliOptions o;
    o.font_paths = {kKarla};
    o.group = c.name;
    auto app = create_app(ctx, o);
    EXPECT_EQ(app->group_filter, c.want);
  }
}

TEST(AppNew, ImportAloneGoesIntoTheFirstPass) {
  TempDataDir data;
  store_two_passes(1);
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  o.import = write_export(data);
  o.language = true;
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source);
  // The stored review had index 1 current; an import without a pass number moves to the first
  // pass.
  EXPECT_EQ(app->review.current, 0u);
  EXPECT_EQ(app->list.size(), app->source->rows.size());  // the first pass's rows
  EXPECT_EQ(app->review.passes[0].st.size(), 2u);
  EXPECT_TRUE(app->review.passes[1].st.empty());
  EXPECT_EQ(app->notice, "2 status(es) imported into pass 1");
}

TEST(AppNew, ImportWithAPassGoesIntoTheStoredCurrentPass) {
  TempDataDir data;
  store_two_passes(0);
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  o.import = write_export(data);
  o.pass_number = 2;
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source);
  // The import runs before the pass option: the entries land in stored index 0, and only then does
  // pass 2 (index 1) become current, listing its two rows, A and C.
  EXPECT_EQ(app->review.passes[0].st.size(), 2u);
  EXPECT_EQ(app->review.passes[0].st.at("A").n, "empattement");
  EXPECT_EQ(app->review.current, 1u);
  EXPECT_EQ(app->list.size(), 2u);
}

TEST(AppNew, ImportIntoASecondPassKeepsOnlyItsRows) {
  TempDataDir data;
  store_two_passes(1);
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  o.import = write_export(data);
  o.pass_number = 0;  // counts as 1
  auto app = create_app(ctx, o);
  EXPECT_EQ(app->review.current, 0u);
  // Imported into pass 2 (A and C): B is not one of its rows.
  EXPECT_EQ(app->review.passes[1].st.size(), 1u);
  EXPECT_EQ(app->review.passes[1].st.count("A"), 1u);
}

TEST(AppNew, AnUnknownGlyphNameStaysOnTheFirstRowAndSaysSo) {
  for (bool screenshot : {false, true}) {
    SCOPED_TRACE(screenshot);
    TempDataDir data;
    FakeAppContext ctx;
    CliOptions o;
    o.font_paths = {kKarla};
    o.glyph = "nosuchglyph";
    o.language = true;
    if (screenshot) o.screenshot_path = (data.path() / "x.png").string();
    // Capture has to start before create_app, and it ends before the first ASSERT so that an early
    // return cannot leave stderr captured.
    testing::internal::CaptureStderr();
    auto app = create_app(ctx, o);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->source);
    EXPECT_EQ(app->position, 0u);
    EXPECT_EQ(app->notice, "Not found: nosuchglyph");
    // The notice is set in both runs; only a run with a screenshot path also prints it.
    EXPECT_EQ(err, screenshot ? "Not found: nosuchglyph\n" : "");
  }
}

TEST(AppNew, NewPassWinsAndTheRowOptionsApplyInOrder) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  o.new_pass = true;  // nothing to fix: only a notice
  o.pass_number = 5;
  o.mode = ReviewFilter::Todo;
  o.glyph = "b";
  o.show_old = true;
  o.fix = true;
  o.note = "  panse trop ronde ";
  o.side_tab = SideTab::Font;
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source);
  // The new pass option takes precedence over pass number 5, and with no row flagged it adds no
  // pass.
  EXPECT_EQ(app->review.passes.size(), 1u);
  EXPECT_EQ(app->status_filter, ReviewFilter::Todo);
  const std::size_t b = row_of(*app, "b");
  // position indexes the filtered list, whose items are row indices of the source, hence the
  // double lookup.
  EXPECT_EQ(app->list[app->position], b);
  EXPECT_TRUE(app->show_before);
  // --fix first (an empty note), then the note over it.
  const Entry* e = find_entry(*app, b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->s, "fix");
  // The spaces around the note are trimmed.
  EXPECT_EQ(e->n, "panse trop ronde");
  EXPECT_EQ(app->side_tab, SideTab::Font);
  EXPECT_TRUE(app->review_changed);
}

// A new pass made in the background: the options after --new-pass wait for
// it and then apply to the new pass, not to the one before.
TEST(AppNew, TheOptionsAfterANewPassApplyToItOnceItIsReady) {
  TempDataDir data;
  FakeAppContext ctx;
  {
    // Pass 1 is stored with b flagged and an empty note, which gives the new pass a row to cover.
    CliOptions first;
    first.font_paths = {kKarla};
    first.glyph = "b";
    first.fix = true;
    auto app = create_app(ctx, first);
    ASSERT_TRUE(app->source);
    ASSERT_TRUE(save_review(app->review, app->review_file).ok());
  }
  CliOptions o;
  o.font_paths = {kKarla};
  o.new_pass = true;
  o.mode = ReviewFilter::Todo;
  o.glyph = "b";
  o.note = "encore trop ronde";
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source);
  // Waits for the background work; the second pass and the options held back for it are checked
  // only after this.
  collect_version_job(*app, true);
  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(app->review.current, 1u);
  EXPECT_EQ(app->status_filter, ReviewFilter::Todo);
  const std::size_t b = row_of(*app, "b");
  ASSERT_FALSE(app->list.empty());
  EXPECT_EQ(app->list[app->position], b);
  const Entry* e = find_entry(*app, b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->n, "encore trop ronde");
  // The old entry keeps its empty note, so the new note went to pass 2 alone.
  EXPECT_EQ(app->review.passes[0].st.at("b").n, "");
}

TEST(AppNew, CompareNamesThePreviousVersion) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {kKarla};
  o.previous_version = "/ailleurs/Karla-ancienne.ttf";
  auto app = create_app(ctx, o);
  // The path is recorded as given, although the test creates no such file.
  EXPECT_EQ(app->review.passes[0].before,
            (std::vector<std::string>{"/ailleurs/Karla-ancienne.ttf"}));
  EXPECT_TRUE(app->review_changed);
  EXPECT_EQ(app->compare_paths, app->review.passes[0].before);
}

}  // namespace
}  // namespace app_new_test
}  // namespace tv
