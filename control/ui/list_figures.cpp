/*
 * Keeps one shared set of statuses, counts and rows to fix for the current list and pass, and
 * decides at each call whether it can be returned as it is, patched or built anew. list_figures
 * compares the stored key, list and edit number with the application's; when the edit number alone
 * differs, bring_in corrects the figures for the edited rows. The patch is valid only if it gives
 * what a full build would, so a new figure in ListFigures needs a place in both paths.
 */
#include "control/ui/list_figures.h"

#include <algorithm>

#include "control/app/app.h"

namespace tv {

namespace {

// Identifies the document by the address and number of its rows and the pass by its address;
// contents are not compared. Without a document the address is null and the count 0.
ListFigures::Key key_now(const App& app) {
  ListFigures::Key key;
  if (app.source) {
    key.rows = app.source->rows.data();
    key.row_count = app.source->rows.size();
  }
  key.pass = current_pass(app);
  return key;
}

// A row without an entry is None, while an entry whose status is neither of the two known values
// is Other. Neither is counted as approved or to fix.
RowStatus status_now(const App& app, std::size_t row) {
  const Entry* entry = find_entry(app, row);
  if (!entry) return RowStatus::None;
  return entry->s == kStatusOk ? RowStatus::Ok : entry->s == kStatusFix ? RowStatus::Fix : RowStatus::Other;
}

// `by` is 1 or -1. Cast to an unsigned type, -1 becomes the largest value, and the addition wraps
// around to one less: 5 becomes 4. The total is left alone because a status change does not alter
// the list.
void count_in(StatusCounts& c, RowStatus s, int by) {
  if (s == RowStatus::Ok) c.approved += static_cast<std::size_t>(by);
  else if (s == RowStatus::Fix) c.to_fix += static_cast<std::size_t>(by);
}

// Brings the edited rows into the figures; false when a row repeated in
// the list asks for the whole walk.
bool bring_in(const App& app, ListFigures& f, const std::vector<std::size_t>& edited) {
  for (const std::size_t row : edited) {
    if (row >= f.statuses.size()) continue;
    const RowStatus was = f.statuses[row], now = status_now(app, row);
    if (was == now) continue;
    const std::uint32_t at = f.place[row];
    // Earlier rows may have been changed by now, so after false the figures are half updated. The
    // caller must not return them and builds new ones instead.
    if (at == ListFigures::kRepeated) return false;
    f.statuses[row] = now;
    // The statuses cover rows outside the list as well, so theirs is stored above; the counts and
    // the rows to fix concern the list and stay as they are.
    if (at == ListFigures::kNowhere) continue;
    count_in(f.counts, was, -1);
    count_in(f.counts, now, 1);
    const GlyphGroup g = app.source->rows[row].group;
    if (g < GLYPH_GROUP_COUNT) {
      count_in(f.group_counts[g], was, -1);
      count_in(f.group_counts[g], now, 1);
    }
    // The rows to fix stay in list order.
    const auto by_place = [&f](std::size_t a, std::size_t b) { return f.place[a] < f.place[b]; };
    // Searches by place in the list, not by row number. With rows to fix at places 2 and 5, a row
    // at place 4 is inserted between them; a row that loses the status is found at its own place.
    const auto it = std::lower_bound(f.fix_rows.begin(), f.fix_rows.end(), row, by_place);
    if (was == RowStatus::Fix && it != f.fix_rows.end() && *it == row) f.fix_rows.erase(it);
    else if (now == RowStatus::Fix) f.fix_rows.insert(it, row);
  }
  return true;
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
  // Walking the table upwards gives both the order and the absence of repeats: rows of groups 4,
  // 1, 4 yield 1, 4.
  for (std::size_t g = 0; g < GLYPH_GROUP_COUNT; ++g)
    if (present[g]) ids.push_back(static_cast<GlyphGroup>(g));
  return ids;
}

std::shared_ptr<const ListFigures> list_figures(const App& app) {
  const ListFigures::Key key = key_now(app);
  // A reference into the application, so the assignments below replace the stored figures although
  // `app` is const.
  std::shared_ptr<const ListFigures>& memo = app.list_figures_memo;
  // The list is compared element by element, so a reordering is noticed too. A frame_serial of 0
  // rules out reuse.
  if (memo && app.frame_serial != 0 && memo->key == key && memo->list == app.list) {
    if (memo->review_edits == app.review_edits) return memo;
    // Gives nothing when the edits since then cannot be named row by row; the full build below
    // then takes over.
    if (const auto edited = rows_edited_since(app, memo->review_edits)) {
      // Changed in place when no panel holds the figures still, else in a
      // copy: a holder keeps what it was given.
      std::shared_ptr<ListFigures> f = memo.use_count() == 1
                                           ? std::const_pointer_cast<ListFigures>(memo)
                                           : std::make_shared<ListFigures>(*memo);
      if (bring_in(app, *f, *edited)) {
        f->review_edits = app.review_edits;
        // Changes nothing when the figures were edited in place; after an edit in a copy it makes
        // the copy the stored one. The edit number is set first, so the next call can return at
        // once.
        memo = f;
        return memo;
      }
    }
  }
  auto f = std::make_shared<ListFigures>();
  f->key = key;
  f->review_edits = app.review_edits;
  f->list = app.list;
  f->place.assign(key.row_count, ListFigures::kNowhere);
  for (std::size_t i = 0; i < app.list.size(); ++i) {
    const std::size_t row = app.list[i];
    if (row >= key.row_count) continue;
    // For the list 5, 2, 5, row 2 gets place 1 and row 5 becomes kRepeated at its second
    // occurrence; a third leaves it so. A single place could not describe such a row, which is why
    // bring_in gives up on it.
    f->place[row] = f->place[row] == ListFigures::kNowhere ? static_cast<std::uint32_t>(i)
                                                          : ListFigures::kRepeated;
  }
  // Must come before the next two lines, which derive the rows to fix and the counts from these
  // statuses.
  f->statuses = row_statuses(app);
  f->fix_rows = collect_fix_rows(app, f->statuses);
  f->counts = count_row_statuses(app.list, f->statuses);
  f->group_ids = groups_of_rows(app, app.list);
  f->group_counts.assign(GLYPH_GROUP_COUNT, StatusCounts{});
  if (app.source)
    for (const std::size_t row : app.list) {
      if (row >= app.source->rows.size() || app.source->rows[row].group >= GLYPH_GROUP_COUNT) continue;
      StatusCounts& c = f->group_counts[app.source->rows[row].group];
      // Counts rows without a status as well, and a repeated row once for each occurrence.
      ++c.total;
      if (f->statuses[row] == RowStatus::Ok) ++c.approved;
      else if (f->statuses[row] == RowStatus::Fix) ++c.to_fix;
    }
  app.list_figures_memo = f;
  return f;
}

}  // namespace tv
