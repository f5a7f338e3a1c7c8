/*
 * Checks what the canvas decides around its cells: the view state kept for a row, the message
 * shown in place of a row and the wording of the header. Each test sets fields of an App directly,
 * calls one function and reads back the App, the returned text or the recorded painting. The view
 * state belongs to the row named in view_row, and a sync on that same row leaves it alone.
 */
#include "control/view/canvas.h"

#include <gtest/gtest.h>

#include "control/app/app.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace canvas_test {
namespace {

using view_test::app_with;
using view_test::make_source;

TEST(SyncViewToRow, ResetsTheViewOnlyWhenTheRowChanges) {
  App app = app_with(make_source({{"a"}, {"b"}}));
  // Makes "a" the known row first; without this the next sync would see a new row and reset the
  // zoom set below.
  sync_view_to_row(app);
  app.zoom = 3;
  app.pan_center = Point{1, 2};
  app.selected_mark = 0;
  sync_view_to_row(app);  // same row: kept
  EXPECT_EQ(app.zoom, 3.0f);
  app.position = 1;
  sync_view_to_row(app);
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_FALSE(app.pan_center);
  EXPECT_FALSE(app.selected_mark);
  EXPECT_EQ(app.view_row, "b");
  app.position = 5;  // past the end: none
  sync_view_to_row(app);
  EXPECT_FALSE(app.view_row);
}

TEST(EmptyStateMessage, ByListAndFilter) {
  struct Case {
    bool empty_list;
    ReviewFilter filter;
    bool english;
    const char* message;
    bool stay = false;
  };
  const Case cases[] = {
      {true, ReviewFilter::Fix, false, "Cette passe ne contient aucun glyphe de la fonte."},
      {false, ReviewFilter::Fix, true, "Nothing to fix in this filter."},
      {false, ReviewFilter::Ok, false, "Rien de validé dans ce filtre."},
      // The end of the list wins over every other message, even a visible row.
      {false, ReviewFilter::All, false, "Fin de la liste pour ce filtre.", true},
      {true, ReviewFilter::Fix, true, "End of the list for this filter.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    App app = app_with(make_source({{"a"}}));
    // An empty list has its own message, which wins over the filter's.
    if (c.empty_list) app.list.clear();
    app.status_filter = c.filter;
    app.lang = c.english;
    app.stay = c.stay;
    EXPECT_EQ(empty_state_message(app), c.message);
  }
  App app = app_with(make_source({{"a"}}));
  EXPECT_FALSE(empty_state_message(app));  // the row is shown
}

TEST(DrawRowHeader, CountsAndWordsInBothLanguages) {
  std::vector<view_test::GlyphSpec> glyphs;
  // Enough rows for numbers above a thousand, so the separators show: a no-break space in French,
  // a comma in English.
  for (int i = 0; i < 1300; ++i) glyphs.push_back({"g" + std::to_string(i)});
  App app = app_with(make_source(glyphs));
  // Positions count from zero: 1233 is shown as 1,234.
  app.position = 1233;
  struct Case {
    bool english;
    const char* info;
    const char* badge;
  };
  const Case cases[] = {
      {false, " · n° 1\u00a0234 / 1\u00a0300 · chasse 500 · 1 contour", "PAS ENCORE VU"},
      {true, " · n° 1,234 / 1,300 · advance 500 · 1 contour", "NOT SEEN YET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    app.lang = c.english;
    RecordingPainter p;
    const float y = draw_row_header(app, p, {{0, 0}, {1000, 800}}, 1233);
    EXPECT_TRUE(p.has_text_containing(c.info));
    EXPECT_NE(p.find_text(c.badge), nullptr);
    EXPECT_EQ(y, 16.0f + 52.0f);  // no marks line
  }
}

}  // namespace
}  // namespace canvas_test
}  // namespace tv
