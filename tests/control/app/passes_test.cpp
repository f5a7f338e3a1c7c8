#include "control/app/passes.h"

#include <gtest/gtest.h>

#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/review/store.h"
#include "documents_fixture.h"

namespace tv {
namespace passes_test {
namespace {

using testing_app::app_with;
using testing_app::DialogLog;
using testing_app::make_session;
using testing_app::numbered_rows;
using testing_app::TempDataDir;

TEST(Passes, NewPassTakesTheRowsToFix) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(300)), data);
  app->lang = true;
  // 14 rows to fix, given out of row order; one more row has another text.
  const std::size_t fix_rows[] = {299, 3, 17, 42, 43, 100, 101, 150, 151, 152, 200, 250, 260, 7};
  for (std::size_t r : fix_rows) set_entry(*app, r, std::string("fix"), std::string("n"));
  set_entry(*app, 5, std::string("ok"), std::nullopt);
  app->review.passes[0].st["g006"] = Entry{"Fix", "", {}};
  app->group_filter = 0;
  app->status_filter = ReviewFilter::Fix;
  app->position = 42;  // the row g042

  new_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for

  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(app->review.current, 1u);
  const Pass& pass2 = app->review.passes[1];
  ASSERT_TRUE(pass2.list);
  EXPECT_EQ(pass2.list->size(), 14u);
  EXPECT_EQ(pass2.list->front(), "g003");  // row order
  EXPECT_EQ(pass2.list->back(), "g299");
  EXPECT_TRUE(pass2.st.empty());
  EXPECT_EQ(pass2.pos, "g003");  // saved at once with its current row
  EXPECT_TRUE(pass2.before.empty());  // no snapshot to compare with
  EXPECT_EQ(pass2.created.size(), 20u);
  EXPECT_EQ(app->list.size(), 14u);
  EXPECT_EQ(app->list.front(), 3u);
  EXPECT_EQ(app->position, 0u);
  EXPECT_FALSE(app->group_filter);
  EXPECT_EQ(app->status_filter, ReviewFilter::All);
  EXPECT_EQ(app->notice, "Pass 2: 14 glyphs to review");
  EXPECT_EQ(app->review.passes[0].st.size(), 16u);
  EXPECT_EQ(app->review.passes[0].pos, "g042");

  // Saved at once, off the interface thread.
  EXPECT_FALSE(app->review_changed);
  finish_review_saves(*app);
  EXPECT_FALSE(app->save_failure);
  auto stored = load_review(app->review_file);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->passes.size(), 2u);
  EXPECT_EQ(stored->current, 1u);

  // Back to pass 1 where it was left.
  app->position = 5;
  select_pass(*app, 0);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.current, 0u);
  EXPECT_EQ(app->list.size(), 300u);
  EXPECT_EQ(app->position, 42u);
  EXPECT_EQ(app->review.passes[1].pos, "g100");
  app->status_filter = ReviewFilter::Ok;
  select_pass(*app, 0);  // already current: not even the filters change
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->status_filter, ReviewFilter::Ok);
  select_pass(*app, 2);  // no such pass
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.current, 0u);
}

// While its copy is made and opened the pass does not exist yet: what would
// change the review waits, saying why, and the pass is the one asked for.
TEST(Passes, TheReviewIsHeldWhileANewPassIsPrepared) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(20), {"Light", "Regular", "Bold"}), data);
  app->lang = true;
  set_entry(*app, 3, std::string("fix"), std::string("n"));
  set_entry(*app, 9, std::string("fix"), std::string("n"));
  app->position = 1;
  new_pass(*app);
  ASSERT_TRUE(review_held(*app));
  EXPECT_EQ(app->review.passes.size(), 1u);
  ASSERT_TRUE(app->notice);
  EXPECT_TRUE(app->notice->starts_with("Preparing pass 2: ")) << *app->notice;
  const auto before = app->review.passes[0].st;
  const struct {
    const char* what;
    void (*act)(App&);
  } held[] = {
      {"approve", [](App& a) { approve_and_next(a); }},
      {"to fix", [](App& a) { toggle_fix(a); }},
      {"a status", [](App& a) { set_entry(a, 5, std::string("fix"), std::string("x")); }},
      {"a mark", [](App& a) { add_mark(a, 5, std::string(), 10.0, 20.0); }},
      {"another new pass", [](App& a) { new_pass(a); }},
      {"the comparison stopped", [](App& a) { clear_comparison(a); }},
      {"a master hidden", [](App& a) { toggle_style_shown(a, 0); }},
      {"the mode", [](App& a) { switch_mode(a, true); }},
      {"closing", [](App& a) { close_document(a); }},
  };
  for (const auto& h : held) {
    SCOPED_TRACE(h.what);
    app->notice.reset();
    h.act(*app);
    EXPECT_EQ(app->review.passes.size(), 1u);
    EXPECT_EQ(app->review.passes[0].st, before);
    EXPECT_EQ(app->position, 1u);
    EXPECT_TRUE(app->source);
    EXPECT_FALSE(app->joins_mode);
    EXPECT_TRUE(app->review.hidden.empty());
    ASSERT_TRUE(app->notice);
    EXPECT_TRUE(app->notice->starts_with("Preparing pass 2: ")) << *app->notice;
  }
  collect_version_job(*app, true);
  EXPECT_FALSE(review_held(*app));
  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(app->review.passes[1].list, (std::vector<std::string>{"g003", "g009"}));
  EXPECT_EQ(app->review.passes[0].pos, "g001");
  EXPECT_EQ(app->notice, "Pass 2: 2 glyphs to review");
  // The review answers again.
  toggle_fix(*app);
  EXPECT_EQ(app->review.passes[1].st.count("g003"), 1u);
}

TEST(Passes, NothingToFix) {
  TempDataDir data;
  for (bool joins : {false, true}) {
    SCOPED_TRACE(joins);
    auto app = app_with(make_session(numbered_rows(3)), data);
    app->joins_mode = joins;
    new_pass(*app);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
    EXPECT_EQ(app->review.passes.size(), 1u);
    EXPECT_EQ(app->notice, "Aucun glyphe à corriger dans cette passe : rien à revoir.");
  }
  auto app = app_with(make_session(numbered_rows(3)), data);
  app->joins_mode = true;
  set_entry(*app, 1, std::string("fix"), std::nullopt);
  new_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->notice, "Passe 2 : 1 paire à revoir");
}

TEST(Passes, NewPassNoticeGroupsDigitsAndAgreesWithTheCount) {
  struct Case {
    std::size_t to_fix;
    bool joins, english;
    const char* notice;
  };
  const Case cases[] = {
      {1234, false, true, "Pass 2: 1,234 glyphs to review"},
      {1234, false, false, "Passe 2 : 1\u00A0234 glyphes à revoir"},
      {1, false, true, "Pass 2: 1 glyph to review"},
      {2, true, false, "Passe 2 : 2 paires à revoir"},
      {1, true, true, "Pass 2: 1 pair to review"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    TempDataDir data;
    auto app = app_with(make_session(numbered_rows(1300)), data);
    app->joins_mode = c.joins;
    app->lang = c.english;
    for (std::size_t i = 0; i < c.to_fix; ++i) set_entry(*app, i, std::string("fix"), std::nullopt);
    new_pass(*app);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
    EXPECT_EQ(app->notice, c.notice);
  }
}

TEST(Passes, RowsOfAPassAndWhereItStarts) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(6)), data);
  Pass pass;
  // Unknown and repeated names are skipped; order does not matter.
  pass.list = std::vector<std::string>{"g004", "gone", "g001", "g004", "g002"};
  pass.st["g001"] = Entry{"ok", "", {}};
  app->review.passes.push_back(pass);
  app->review.current = 1;
  app->history = {1, 2};
  app->note_row = "g001";
  pass_rows(*app);
  EXPECT_EQ(app->list, (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(app->position, 1u);  // the first row without a status
  EXPECT_TRUE(app->history.empty());
  EXPECT_FALSE(app->note_row);

  app->review.passes[1].pos = "g004";
  pass_rows(*app);
  EXPECT_EQ(app->position, 2u);
  app->review.passes[1].pos = "g000";  // a row of the font, not of the pass
  pass_rows(*app);
  EXPECT_EQ(app->position, 1u);
}

TEST(Passes, DeleteAndClearAsk) {
  TempDataDir data;
  auto log = std::make_shared<DialogLog>();
  auto app = app_with(make_session(numbered_rows(4)), data, log);
  app->lang = true;
  for (int i = 0; i < 2; ++i) {
    set_entry(*app, 0, std::string("fix"), std::nullopt);
    new_pass(*app);
    collect_version_job(*app, true);  // the work off the interface thread, waited for
  }
  ASSERT_EQ(app->review.passes.size(), 3u);

  log->yes_no = {false};
  confirm_delete_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.passes.size(), 3u);
  log->yes_no = {true};
  confirm_delete_pass(*app);
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(app->review.current, 1u);
  EXPECT_EQ(log->questions, (std::vector<std::string>{"Delete pass 3?", "Delete pass 3?"}));

  app->review.current = 0;
  pass_rows(*app);
  confirm_delete_pass(*app);  // the first pass is never deleted, nor asked for
  collect_version_job(*app, true);  // the work off the interface thread, waited for
  EXPECT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(log->questions.size(), 2u);

  app->position = 2;
  app->stay = true;
  app->note_text = "x";
  log->yes_no = {true};
  confirm_clear_pass(*app);
  EXPECT_EQ(log->questions.back(), "Clear every status and note of this pass?");
  EXPECT_TRUE(app->review.passes[0].st.empty());
  EXPECT_EQ(app->position, 2u);
  EXPECT_EQ(app->list.size(), 4u);
  EXPECT_FALSE(app->stay);
  EXPECT_EQ(app->note_text, "");
}

}  // namespace
}  // namespace passes_test
}  // namespace tv
