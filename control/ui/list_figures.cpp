#include "control/ui/list_figures.h"

#include "control/app/app.h"

namespace tv {

namespace {

ListFigures::Key key_now(const App& app) {
  ListFigures::Key key;
  key.review_edits = app.review_edits;
  if (app.source) {
    key.rows = app.source->rows.data();
    key.row_count = app.source->rows.size();
  }
  key.pass = current_pass(app);
  key.entries = key.pass ? key.pass->st.size() : 0;
  return key;
}

}  // namespace

std::vector<GlyphGroup> groups_of_rows(const App& app, const std::vector<std::size_t>& rows) {
  std::vector<GlyphGroup> ids;
  if (!app.source) return ids;
  // A table by group instead of a sort: the list may hold every row of a
  // large font.
  std::vector<bool> present(GLYPH_GROUP_COUNT, false);
  for (const std::size_t row : rows)
    if (row < app.source->rows.size() && app.source->rows[row].group < GLYPH_GROUP_COUNT)
      present[app.source->rows[row].group] = true;
  for (std::size_t g = 0; g < GLYPH_GROUP_COUNT; ++g)
    if (present[g]) ids.push_back(static_cast<GlyphGroup>(g));
  return ids;
}

std::shared_ptr<const ListFigures> list_figures(const App& app) {
  const ListFigures::Key key = key_now(app);
  const std::shared_ptr<const ListFigures>& memo = app.list_figures_memo;
  if (memo && app.frame_serial != 0 && memo->key == key && memo->list == app.list) return memo;
  auto f = std::make_shared<ListFigures>();
  f->key = key;
  f->list = app.list;
  f->statuses = row_statuses(app);
  f->fix_rows = collect_fix_rows(app, f->statuses);
  f->counts = count_row_statuses(app.list, f->statuses);
  f->group_ids = groups_of_rows(app, app.list);
  f->group_counts.assign(GLYPH_GROUP_COUNT, StatusCounts{});
  if (app.source)
    for (const std::size_t row : app.list) {
      if (row >= app.source->rows.size() || app.source->rows[row].group >= GLYPH_GROUP_COUNT) continue;
      StatusCounts& c = f->group_counts[app.source->rows[row].group];
      ++c.total;
      if (f->statuses[row] == RowStatus::Ok) ++c.approved;
      else if (f->statuses[row] == RowStatus::Fix) ++c.to_fix;
    }
  app.list_figures_memo = f;
  return f;
}

}  // namespace tv
