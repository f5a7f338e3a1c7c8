#include "control/ui/list_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/passes.h"
#include "control/app/version_work.h"
#include "control/review/review.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "core/base/utf8.h"
#include "support.h"

namespace tv {
namespace list_figures_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;

// The figures one frame shows, made again the slow way: one look-up of the
// review per row.
void expect_current(const App& app, const std::string& step) {
  SCOPED_TRACE(step);
  const std::shared_ptr<const ListFigures> f = list_figures(app);
  const StatusCounts ref = count_statuses(app, app.list);
  EXPECT_EQ(f->counts.approved, ref.approved);
  EXPECT_EQ(f->counts.to_fix, ref.to_fix);
  EXPECT_EQ(f->counts.total, app.list.size());
  std::vector<std::size_t> fix;
  std::set<GlyphGroup> groups;
  for (const std::size_t row : app.list) {
    if (entry_status_of_row(app, row) == kStatusFix) fix.push_back(row);
    groups.insert(app.source->rows[row].group);
  }
  EXPECT_EQ(f->fix_rows, fix);
  EXPECT_EQ(f->group_ids, std::vector<GlyphGroup>(groups.begin(), groups.end()));
  for (const GlyphGroup g : groups) {
    std::vector<std::size_t> in_group;
    for (const std::size_t row : app.list)
      if (app.source->rows[row].group == g) in_group.push_back(row);
    const StatusCounts c = count_statuses(app, in_group);
    EXPECT_EQ(f->group_counts[g].approved, c.approved) << "group " << g;
    EXPECT_EQ(f->group_counts[g].to_fix, c.to_fix) << "group " << g;
    EXPECT_EQ(f->group_counts[g].total, in_group.size()) << "group " << g;
  }
}

// The figures are shared by the panels of every frame until something they
// come from changes; every change must show in the next panel drawn.
TEST(ListFigures, FollowEveryChangeOfTheReviewAndTheList) {
  DataDir data;
  auto app = app_with_rows(8, data);
  for (std::size_t i = 0; i < 8; ++i) app->source->rows[i].group = i % 3 == 0 ? 4 : 9;
  app->frame_serial = 1;
  expect_current(*app, "fresh");
  const std::vector<std::pair<std::string, std::function<void(App&)>>> steps = {
      {"a row to fix", [](App& a) { set_entry(a, 2, std::string(kStatusFix), std::nullopt); }},
      {"fix becomes ok", [](App& a) { set_entry(a, 2, std::string(kStatusOk), std::nullopt); }},
      {"another approved", [](App& a) { set_entry(a, 5, std::string(kStatusOk), std::nullopt); }},
      {"status removed", [](App& a) { set_entry(a, 5, std::nullopt, std::nullopt); }},
      {"list of the same size, other rows", [](App& a) { a.list = {7, 6, 5, 4, 3, 2, 1, 0}; }},
      {"shorter list", [](App& a) { a.list = {2, 3}; }},
      {"new pass", [](App& a) {
         new_pass(a);
         collect_version_job(a, true);  // made once its copy is ready
       }},
      {"fix in the new pass", [](App& a) { set_entry(a, 0, std::string(kStatusFix), std::nullopt); }},
      {"back to pass 1", [](App& a) { select_pass(a, 0); }},
      {"pass 1 cleared", [](App& a) { confirm_clear_pass(a); }},
      {"to pass 2", [](App& a) { select_pass(a, 1); }},
      {"pass 2 deleted", [](App& a) { confirm_delete_pass(a); }},
  };
  for (const auto& [name, change] : steps) {
    change(*app);
    expect_current(*app, name);
  }
}

// The rows the filters show, counted the slow way: every place of the list
// tested.
std::size_t shown_by_walk(const App& app) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < app.list.size(); ++i) n += row_matches_filter(app, i);
  return n;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A long run of edits, one row at a time, as a reviewer makes them: after
// each, what the frame shows of the list (the figures, the rows each filter
// shows) equals what a walk of the whole review gives; every character of
// every note is held by the atlas; and the saved file, handed over change
// by change, reads as the review in memory.
TEST(ListFigures, RowEditsKeepEveryFigureAsAWholeWalkGivesIt) {
  DataDir data;
  auto app = app_with_rows(120, data);
  for (std::size_t i = 0; i < 120; ++i) app->source->rows[i].group = i % 4 == 0 ? 4 : i % 4 == 1 ? 9 : 12;
  // A list with rows left out, in an order of its own.
  app->list.clear();
  for (std::size_t i = 0; i < 120; i += 3) app->list.push_back((i * 37) % 120);
  app->position = 0;
  app->frame_serial = 1;
  std::mt19937 random(58);
  const ReviewFilter filters[] = {ReviewFilter::All, ReviewFilter::Todo, ReviewFilter::Fix,
                                  ReviewFilter::Ok};
  std::set<char32_t> noted;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::size_t row = random() % 120;
    // A note of characters never seen before: Hangul, one per step.
    std::string note = "n";
    append_utf8(note, 0xAC00 + static_cast<std::uint32_t>(step));
    switch (random() % 6) {
      case 0: set_entry(*app, row, std::string(kStatusOk), std::nullopt); break;
      case 1: set_entry(*app, row, std::string(kStatusFix), note); break;
      case 2: set_entry(*app, row, std::nullopt, std::nullopt); break;
      case 3: add_mark(*app, row, "", 10.0 * step, 5.0); break;
      case 4:
        if (const Entry* e = find_entry(*app, row); e && !e->m.empty()) set_mark_note(*app, row, 0, note);
        break;
      case 5:
        // Now and then the filters change between edits, as they do when
        // the reviewer moves through them.
        app->status_filter = filters[random() % 4];
        if (random() % 3 == 0) app->group_filter = random() % 2 ? std::optional<GlyphGroup>(9) : std::nullopt;
        break;
    }
    note_shown_characters(*app);
    const ReviewFilter kept = app->status_filter;
    for (const ReviewFilter f : filters) {
      app->status_filter = f;
      EXPECT_EQ(shown_row_count(*app), shown_by_walk(*app)) << "filter " << int(f);
    }
    app->status_filter = kept;
    EXPECT_EQ(shown_row_count(*app), shown_by_walk(*app));
    EXPECT_EQ(nothing_shown(*app), shown_by_walk(*app) == 0);
    const StatusCounts kept_counts = list_status_counts(*app), walked = count_statuses(*app, app->list);
    EXPECT_EQ(kept_counts.approved, walked.approved);
    EXPECT_EQ(kept_counts.to_fix, walked.to_fix);
    EXPECT_EQ(kept_counts.total, walked.total);
    if (step % 7 == 0) expect_current(*app, "figures");
    if (step % 25 == 0) {
      app->review_changed = true;
      persist_review(*app);
      EXPECT_EQ(file_text(app->review_file), review_to_json(app->review));
    }
  }
  // The font reloaded with its rows in another order, a row edited: the
  // save still names the rows as the review does.
  app->review_changed = true;
  persist_review(*app);
  set_entry(*app, 5, std::string(kStatusFix), std::string("before the reload"));
  std::vector<SessionItem> reloaded(app->source->rows.rbegin(), app->source->rows.rend());
  app->source->rows = std::move(reloaded);
  app->source->row_by_name.clear();
  for (std::size_t i = 0; i < app->source->rows.size(); ++i) app->source->row_by_name[app->source->rows[i].name] = i;
  set_entry(*app, 7, std::string(kStatusOk), std::nullopt);
  app->review_changed = true;
  persist_review(*app);
  EXPECT_EQ(file_text(app->review_file), review_to_json(app->review));
  expect_current(*app, "figures at the end");
  const std::vector<char32_t> held = ui_extra_characters();
  const std::set<char32_t> atlas(held.begin(), held.end());
  for (const auto& [name, entry] : current_pass(*app)->st) {
    for (std::size_t pos = 0; pos < entry.n.size();) {
      const std::uint32_t c = next_utf8(entry.n, pos);
      if (c >= 0xAC00) {
        EXPECT_TRUE(atlas.count(c)) << name << " note character " << c;
      }
    }
    for (const Mark& m : entry.m)
      for (std::size_t pos = 0; pos < m.n.size();) {
        const std::uint32_t c = next_utf8(m.n, pos);
        if (c >= 0xAC00) {
          EXPECT_TRUE(atlas.count(c)) << name << " mark note character " << c;
        }
      }
  }
  app->review_changed = true;
  persist_review(*app);
  EXPECT_EQ(file_text(app->review_file), review_to_json(app->review));
}

}  // namespace
}  // namespace list_figures_test
}  // namespace tv
