#include "control/ui/list_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "control/app/entries.h"
#include "control/app/passes.h"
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
      {"new pass", [](App& a) { new_pass(a); }},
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

}  // namespace
}  // namespace list_figures_test
}  // namespace tv
