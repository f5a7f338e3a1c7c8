/*
 * Checks how reviewing actions change the entry of a glyph row, the note box and the
 * unsaved-changes flag. Each test builds an app on a small fake session, calls the entry functions
 * with row indexes, then reads the result back through find_entry or the app's fields. Entries sit
 * in the pass's st map under the glyph name, so row 0 of a session starting with "a" is st["a"].
 */
#include "control/app/entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "documents_fixture.h"

namespace tv {
namespace entries_test {
namespace {

using testing_app::app_with;
using testing_app::make_session;
using testing_app::TempDataDir;

enum class Before { None, Ok, Fix };

// Puts row 0 in the given state: "ok" with two marks, or "fix" with a note
// and two marks.
void prepare(App& app, Before before) {
  Pass& pass = app.review.passes[0];
  pass.st.clear();
  // One mark has a style and a note and the other has neither, so both kinds must survive a change
  // of status.
  const Mark two[] = {{1, 2, "Regular", "a"}, {3, 4, "", ""}};
  if (before == Before::Ok) pass.st["a"] = Entry{"ok", "", {two[0], two[1]}};
  if (before == Before::Fix) pass.st["a"] = Entry{"fix", "old", {two[0], two[1]}};
  // Cleared last, so that a raised flag afterwards can come only from the action under test.
  app.review_changed = false;
}

TEST(Entries, TransitionTable) {
  TempDataDir data;
  struct Case {
    const char* what;
    Before before;
    const char* box;  // the note box
    std::function<void(App&)> action;
    // True when row 0 must have no entry afterwards, including a row that never had one; status,
    // note and marks are then not compared.
    bool removed;
    const char* status;
    const char* note;
    std::size_t marks;
    const char* box_after;
    bool changed;
  };
  auto toggle = [](App& a) { toggle_fix(a); };
  auto note = [](App& a) { apply_note(a); };
  auto mark = [](App& a) { add_mark(a, 0, "Bold", 5, 6); };
  // The note passed along with "ok" must not be stored: both approve cases expect an empty note.
  auto approve = [](App& a) { set_entry(a, 0, std::string("ok"), std::string("dropped")); };
  // Notes are trimmed of Unicode spaces too: a no-break space, "bad" and an ideographic space
  // store "bad", while the box keeps its text. A mark takes its note from the box only when the
  // row has no entry; on an approved row the note stays empty. A blank note changes nothing on an
  // unseen or approved row, but empties the note of a "fix" row.
  const Case cases[] = {
      {"X on unseen", Before::None, " box ", toggle, false, "fix", "box", 0, " box ", true},
      {"X on approved keeps marks", Before::Ok, "box", toggle, false, "fix", "box", 2, "box", true},
      {"X on fix removes all", Before::Fix, "box", toggle, true, "", "", 0, "", true},
      {"note on unseen", Before::None, "\u00A0bad\u3000", note, false, "fix", "bad", 0, "\u00A0bad\u3000", true},
      {"note on approved", Before::Ok, "bad", note, false, "fix", "bad", 2, "bad", true},
      {"note on fix", Before::Fix, "new", note, false, "fix", "new", 2, "new", true},
      {"blank note on unseen", Before::None, " \u2003\t", note, true, "", "", 0, " \u2003\t", false},
      {"blank note on approved", Before::Ok, "  ", note, false, "ok", "", 2, "  ", false},
      {"empty note on fix empties it", Before::Fix, "", note, false, "fix", "", 2, "", true},
      {"mark on unseen", Before::None, " why ", mark, false, "fix", "why", 1, " why ", true},
      {"mark on approved", Before::Ok, "box", mark, false, "fix", "", 3, "box", true},
      {"mark on fix keeps note", Before::Fix, "box", mark, false, "fix", "old", 3, "box", true},
      {"approve unseen", Before::None, "box", approve, false, "ok", "", 0, "box", true},
      {"approve fix", Before::Fix, "box", approve, false, "ok", "", 2, "box", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}}), data);
    prepare(*app, c.before);
    app->note_text = c.box;
    c.action(*app);
    // Looked up after the action, which may have created or erased the entry.
    const Entry* e = find_entry(*app, 0);
    if (c.removed) {
      EXPECT_EQ(e, nullptr);
    } else {
      // Ends the whole test on a null entry, since the next lines dereference it.
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->s, c.status);
      EXPECT_EQ(e->n, c.note);
      EXPECT_EQ(e->m.size(), c.marks);
    }
    EXPECT_EQ(app->note_text, c.box_after);
    EXPECT_EQ(app->review_changed, c.changed);
    EXPECT_EQ(find_entry(*app, 1), nullptr);  // other rows untouched
  }
}

TEST(Entries, NewMarkIsSelectedWithAnEmptyFocusedNoteBox) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}}), data);
  // Filled beforehand, so that the empty box checked below must come from add_mark.
  app->mark_note_text = "previous";
  add_mark(*app, 0, "Regular", 10, 20);
  add_mark(*app, 0, "", 30, 40);
  const Entry* e = find_entry(*app, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->m.size(), 2u);
  EXPECT_EQ(e->m[1].x, 30);
  EXPECT_EQ(e->m[1].st, "");
  EXPECT_EQ(e->m[0].st, "Regular");
  EXPECT_EQ(app->selected_mark, 1u);
  EXPECT_EQ(app->mark_note_text, "");
  EXPECT_TRUE(app->focus_mark_note);
}

TEST(Entries, MarkWithoutANumberIsRefused) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}}), data);
  // One bad coordinate is enough, x here and y in the next call, and no empty "fix" entry may be
  // left behind.
  add_mark(*app, 0, "", std::nan(""), 1);
  add_mark(*app, 0, "", 1, INFINITY);
  EXPECT_EQ(find_entry(*app, 0), nullptr);
  EXPECT_FALSE(app->review_changed);
}

TEST(Entries, MarkNote) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}}), data);
  add_mark(*app, 0, "", 1, 2);
  // add_mark raised the flag; it is lowered to show that the two refused calls leave it alone.
  app->review_changed = false;
  set_mark_note(*app, 0, 1, "beyond");  // k equal to the number of marks
  set_mark_note(*app, 1, 0, "no entry");
  EXPECT_FALSE(app->review_changed);
  set_mark_note(*app, 0, 0, "  trop fin \u00A0");
  EXPECT_TRUE(app->review_changed);
  EXPECT_EQ(find_entry(*app, 0)->m[0].n, "trop fin");
  EXPECT_EQ(find_entry(*app, 0)->s, "fix");
}

TEST(Entries, CountStatuses) {
  TempDataDir data;
  auto app = app_with(make_session({{"a", {0x61}}, {"b", {0x62}}, {"c", {0x63}}, {"d", {0x64}}}),
                      data);
  Pass& pass = app->review.passes[0];
  pass.st["a"] = Entry{"ok", "", {}};
  pass.st["b"] = Entry{"fix", "", {}};
  pass.st["c"] = Entry{"Fix", "", {}};  // read from a hand-edited file
  // Rows are counted as listed, repeats included: row 0 appears twice, so approved is 2 and total
  // is 5. Row 3 has no entry and "Fix" is not "fix", so both add to the total alone.
  const StatusCounts counts = count_statuses(*app, {0, 1, 2, 3, 0});
  EXPECT_EQ(counts.approved, 2u);
  EXPECT_EQ(counts.to_fix, 1u);
  EXPECT_EQ(counts.total, 5u);
  const StatusCounts none = count_statuses(*app, {});
  EXPECT_EQ(none.total, 0u);
  // The status comes back as stored, without folding its case.
  EXPECT_EQ(entry_status_of_row(*app, 2), "Fix");
  EXPECT_EQ(entry_status_of_row(*app, 3), "");
}

}  // namespace
}  // namespace entries_test
}  // namespace tv
