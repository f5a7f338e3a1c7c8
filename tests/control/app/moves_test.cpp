/*
 * Checks moving through a review: approving a row and going to the next one, stepping back, and
 * jumping to a row from typed text. The tests build an App over a small session, set its position,
 * filters and entries by hand, call approve_and_next, go_back or go_to, and read the outcome from
 * the App. The three moves share position, history and stay. A forward move or a jump to another
 * row records the row it left, go_back takes that record back, and stay marks the end of a
 * filtered list. Because the tests write fields directly, a flag to be checked is reset just
 * before the call under test.
 */
#include "control/app/moves.h"

#include <gtest/gtest.h>

#include "control/app/entries.h"
#include "documents_fixture.h"

namespace tv {
namespace moves_test {
namespace {

using testing_app::app_with;
using testing_app::make_session;
using testing_app::numbered_rows;
using testing_app::TempDataDir;

// Positions follow the letters, a at 0 to e at 4, and the tests below count on it. Group 1 ends at
// row 3 while the list goes on to row 4, so the end of a group and the end of the list can be told
// apart.
std::unique_ptr<App> five_rows(const TempDataDir& data) {
  // a b in group 0, c d in group 1, e in group 0
  return app_with(make_session({{"a", {0x61}, 0},
                                {"b", {0x62}, 0},
                                {"c", {0x63}, 1},
                                {"d", {0x64}, 1},
                                {"e", {0x65}, 0}}),
                  data);
}

std::string status(const App& app, std::size_t row) { return entry_status_of_row(app, row); }

TEST(Moves, Table) {
  TempDataDir data;
  struct Case {
    const char* what;
    std::function<void(App&)> setup;
    std::size_t want_position;
    bool want_stay;
    // Notices are expected in English here, because the loop sets lang to true.
    const char* want_notice;  // null: none
    std::size_t want_history;
    // Further checks on the row or its flags; null when the common ones are enough.
    std::function<void(const App&)> more;
  };
  const Case cases[] = {
      {"next row, current approved",
       [](App& a) { a.position = 1; }, 2, false, nullptr, 1,
       [](const App& a) { EXPECT_EQ(status(a, 1), "ok"); }},
      {"last row wraps to the start",
       [](App& a) { a.position = 4; }, 0, false, "End of the list: back to the start", 1,
       [](const App& a) { EXPECT_EQ(status(a, 4), "ok"); }},
      {"last of a group wraps to the group's first",
       [](App& a) { a.group_filter = 1; a.position = 3; }, 2, false,
       "End of group: back to the start", 1, nullptr},
      {"a row to fix is not approved",
       [](App& a) {
         // The entry goes straight into the first pass, so the row is already judged when
         // approve_and_next runs. Status and note must survive, while the move to row 2 and its
         // history record happen as for an approved row.
         a.review.passes[0].st["b"] = Entry{"fix", "trop gras", {}};
         a.position = 1;
       },
       2, false, nullptr, 1,
       [](const App& a) {
         EXPECT_EQ(status(a, 1), "fix");
         EXPECT_EQ(find_entry(a, 1)->n, "trop gras");
       }},
      {"last unseen row: end of the list for the filter",
       [](App& a) {
         a.status_filter = ReviewFilter::Todo;
         for (const char* n : {"a", "b", "d", "e"}) a.review.passes[0].st[n] = Entry{"ok", "", {}};
         a.position = 2;
       },
       2, true, nullptr, 0, [](const App& a) { EXPECT_EQ(status(a, 2), "ok"); }},
      {"only the current row passes",
       [](App& a) {
         // Unlike the case above, c still passes its filter after the call, since a row to fix is
         // not approved. The search goes round the list and returns to row 2, which counts as a
         // wrap with its notice. No history is recorded because the row is the same.
         a.status_filter = ReviewFilter::Fix;
         a.review.passes[0].st["c"] = Entry{"fix", "", {}};
         a.position = 2;
       },
       2, false, "End of the list: back to the start", 0,
       [](const App& a) { EXPECT_EQ(status(a, 2), "fix"); }},
      {"no current row: nothing",
       [](App& a) { a.position = 9; }, 9, false, nullptr, 0,
       [](const App& a) { EXPECT_FALSE(a.review_changed); }},
      {"changed filter without a result lets every row pass",
       [](App& a) { a.status_filter = ReviewFilter::Changed; a.position = 0; }, 1, false,
       nullptr, 1, nullptr},
      {"changed filter with a result",
       [](App& a) {
         a.status_filter = ReviewFilter::Changed;
         // Only d passes, so the search from row 0 skips b and c and lands on 3.
         a.changed_rows = std::set<std::string>{"d"};
       },
       3, false, nullptr, 1, nullptr},
      {"suspect filter in the glyph review shows none: the hidden row is not approved",
       [](App& a) { a.status_filter = ReviewFilter::Suspect; }, 0, false, nullptr, 0,
       [](const App& a) {
         // An empty status means no entry was made: approving here would have judged a row that
         // the filter hides.
         EXPECT_EQ(status(a, 0), "");
         EXPECT_FALSE(a.review_changed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = five_rows(data);
    app->lang = true;
    app->position = 0;
    c.setup(*app);
    // Cleared after the setup, so the cases that read it see only what approve_and_next did.
    app->review_changed = false;
    app->show_before = true;
    approve_and_next(*app);
    EXPECT_EQ(app->position, c.want_position);
    EXPECT_EQ(app->stay, c.want_stay);
    if (c.want_notice) EXPECT_EQ(app->notice, c.want_notice);
    else EXPECT_FALSE(app->notice);
    EXPECT_EQ(app->history.size(), c.want_history);
    if (c.more) c.more(*app);
  }
}

TEST(Moves, EndOfListStateMachine) {
  TempDataDir data;
  auto app = five_rows(data);
  app->status_filter = ReviewFilter::Todo;
  for (const char* n : {"a", "b", "c", "e"}) app->review.passes[0].st[n] = Entry{"ok", "", {}};
  app->position = 3;
  approve_and_next(*app);
  ASSERT_TRUE(app->stay);
  EXPECT_EQ(status(*app, 3), "ok");
  app->review.passes[0].st.erase("a");  // would pass now, yet the end holds
  // With stay set, no new search is made; otherwise row 0, which has lost its status, would be
  // found.
  approve_and_next(*app);
  EXPECT_EQ(app->position, 3u);
  EXPECT_TRUE(app->stay);
  // The first step back only leaves the end state. It must not look for an earlier row, or it
  // would land on row 0, which passes the filter again.
  go_back(*app);
  EXPECT_FALSE(app->stay);
  EXPECT_EQ(app->position, 3u);
}

TEST(Moves, HistoryKeepsTheLast500AndBackWalksIt) {
  TempDataDir data;
  auto app = app_with(make_session(numbered_rows(700)), data);
  app->position = 0;
  // The approvals leave rows 0 to 599 in turn. With 500 records kept, the oldest hundred are
  // dropped, so the history runs from 100 to 599.
  for (int i = 0; i < 600; ++i) approve_and_next(*app);
  ASSERT_EQ(app->position, 600u);
  ASSERT_EQ(app->history.size(), 500u);
  EXPECT_EQ(app->history.front(), 100u);
  EXPECT_EQ(app->history.back(), 599u);

  // Both flags are set against the expected result: going back must hide the earlier version, and
  // walking the history must not mark the review as changed.
  app->review_changed = false;
  app->show_before = true;
  go_back(*app);
  EXPECT_EQ(app->position, 599u);
  EXPECT_FALSE(app->show_before);
  // One of the 500 records is used already, so 499 more steps empty the history and end on row
  // 100.
  for (int i = 0; i < 499; ++i) go_back(*app);
  EXPECT_EQ(app->position, 100u);
  EXPECT_TRUE(app->history.empty());
  EXPECT_FALSE(app->review_changed);

  // Without history: the previous row that passes, past position 0 to the end.
  app->group_filter = 1;
  // From row 100 the search goes down to 20. From 20 it passes 0, carries on from row 699 and
  // stops at 650. Unlike a step through the history, this search marks the review as changed.
  app->source->rows[650].group = 1;
  app->source->rows[20].group = 1;
  go_back(*app);
  EXPECT_EQ(app->position, 20u);
  go_back(*app);
  EXPECT_EQ(app->position, 650u);
  EXPECT_TRUE(app->review_changed);
  EXPECT_TRUE(app->history.empty());
}

TEST(GoTo, Table) {
  TempDataDir data;
  struct Case {
    const char* text;
    std::optional<std::size_t> want;  // none: not found
  };
  // rows: A, a, a.ss01, 0041, Ж, a.sc
  const Case cases[] = {
      {"U+0416", 4}, {"u+0416", 4}, {"U+U+0416", 4},
      {"0x416", std::nullopt},  // three digits, and no name starts with it
      {"0041", 3},              // the name before the code point
      {"A", 0},                 // the character before any name
      {"A.SS01", 2},            // lower-case comparison
      {"a.s", 2},               // prefix: the first in list order
      {"  a.sc\u00A0", 5},      // trimmed
      {"xyz", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto app = app_with(make_session({{"A", {0x41}},
                                      {"a", {0x61}},
                                      {"a.ss01", {}},
                                      {"0041", {}},
                                      {"Ж", {0x416}},
                                      {"a.sc", {}}}),
                        data);
    app->lang = true;
    // No case expects row 1, so a match always shows as a move and a failed search as staying put.
    app->position = 1;
    go_to(*app, c.text);
    if (c.want) {
      EXPECT_EQ(app->position, *c.want);
      EXPECT_FALSE(app->notice);
    } else {
      EXPECT_EQ(app->position, 1u);
      // The notice quotes the text as typed, not in lower case or as a code point.
      EXPECT_EQ(app->notice, "Not found: " + std::string(c.text));
    }
  }
}

TEST(GoTo, APairNotFoundIsNamedAsTheListShowsIt) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}}), data);
  app->lang = true;
  go_to(*app, "\u0628\u2192\u0627");  // beh then alef: the arrow points left once laid out
  EXPECT_EQ(app->notice, "Not found: \u0628\u2190\u0627");
  // These letters run left to right, so the arrow keeps its direction.
  go_to(*app, "x\u2192y");
  EXPECT_EQ(app->notice, "Not found: x\u2192y");
}

TEST(GoTo, NamesComparedInFullUnicodeLowerCase) {
  TempDataDir data;
  struct Case {
    const char* text;
    std::size_t want;
  };
  // Cyrillic capitals, a Greek final sigma (lowered by its place in the
  // word) and a capital I with a dot, whose lower case is two code points.
  const Case cases[] = {
      {"\u0416\u0415.ALT", 1},              // ЖЕ.ALT: же.alt
      {"\u039F\u0394\u039F\u03A3", 2},      // ΟΔΟΣ: οδος, with ς
      {"\u0130.sc", 3},                     // İ.sc: i̇.sc
      {"\u0436\u0435.AL", 1},               // же.AL: the first name it starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto app = app_with(make_session({{"A", {0x41}},
                                      {"\u0436\u0435.alt", {}},
                                      {"\u03BF\u03B4\u03BF\u03C2", {}},
                                      {"i\u0307.sc", {}}}),
                        data);
    go_to(*app, c.text);
    EXPECT_EQ(app->position, c.want);
    EXPECT_FALSE(app->notice);
  }
}

TEST(GoTo, ShowsAHiddenRowAndNamesThePass) {
  TempDataDir data;
  auto app = five_rows(data);
  // Row e has no status and lies in group 0, so both filters hide it. The jump drops both filters
  // instead of reporting that nothing was found.
  app->status_filter = ReviewFilter::Ok;
  app->group_filter = 1;
  go_to(*app, "e");
  EXPECT_EQ(app->position, 4u);
  EXPECT_EQ(app->status_filter, ReviewFilter::All);
  EXPECT_FALSE(app->group_filter);
  EXPECT_EQ(app->history, (std::vector<std::size_t>{0}));

  // The current row again: no history, but the move still counts.
  app->stay = true;
  app->review_changed = false;
  go_to(*app, "e");
  EXPECT_EQ(app->history.size(), 1u);
  EXPECT_FALSE(app->stay);
  EXPECT_TRUE(app->review_changed);

  // The notice counts passes from 1, so current = 1 reads as pass 2. It is in French because this
  // test leaves lang alone.
  app->review.passes.push_back(Pass{});
  app->review.current = 1;
  go_to(*app, "zz");
  EXPECT_EQ(app->notice, "Pas dans la passe 2 : zz");
  go_to(*app, " \t");  // blank: nothing at all
  EXPECT_EQ(app->notice, "Pas dans la passe 2 : zz");
}

TEST(GoTo, PairsByTheirTwoLetters) {
  TempDataDir data;
  FontSession s = make_session({{"a\u2192m", {0x61, 0x6D}, 21}, {"a\u2192n", {0x61, 0x6E}, 21}});
  // The letters are set apart from the row name, which holds an arrow, so text typed without the
  // arrow can match too.
  s.rows[0].pair = std::make_pair(U'a', U'm');
  s.rows[1].pair = std::make_pair(U'a', U'n');
  auto app = app_with(std::move(s), data);
  app->joins_mode = true;
  for (const char* text : {"an", "a n", "a\u2192n"}) {
    SCOPED_TRACE(text);
    // Back to the other row before each spelling, or a hit left by the previous one would hide a
    // failure.
    app->position = 0;
    go_to(*app, text);
    EXPECT_EQ(app->position, 1u);
  }
  // Both pairs start with a, so the earlier row wins; starting from row 1 makes that visible as a
  // move.
  app->position = 1;
  go_to(*app, "a");
  EXPECT_EQ(app->position, 0u);
}

}  // namespace
}  // namespace moves_test
}  // namespace tv
