/*
 * Keeps the reviewer's verdicts in the current pass, keyed by row name, so a row index is first
 * turned into a name and then looked up in the pass. Changes to a status or note go through
 * set_entry, while marks are edited in place through find_entry_mut. Both routes end in
 * note_row_edit, which numbers the edit and flags the review as changed. rows_edited_since reads
 * that numbered log back, so a caller can refresh only the rows that were touched. While the
 * review is held, an edit is refused with a message.
 */
#include "control/app/entries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "control/app/app.h"
#include "control/app/moves.h"
#include "control/app/text.h"
#include "control/app/version_work.h"

namespace tv {

namespace {

Entry* find_entry_mut(App& app, std::size_t row) {
  Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return nullptr;
  auto it = pass->st.find(*name);
  return it == pass->st.end() ? nullptr : &it->second;
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// Enough for the edits of many frames; an older reader makes all again.
constexpr std::size_t kRowEditsKept = 4096;

// The counter goes up before the pair is stored, so the newest pair carries the value of
// review_edits itself; rows_edited_since relies on this.
void note_row_edit(App& app, std::size_t row) {
  ++app.review_edits;
  app.review_changed = true;
  // Dropping the older half at once (2048 of 4096) means the remaining pairs are shifted once per
  // 2048 edits, not at each one.
  if (app.row_edits.size() >= kRowEditsKept)
    app.row_edits.erase(app.row_edits.begin(), app.row_edits.begin() + kRowEditsKept / 2);
  app.row_edits.emplace_back(app.review_edits, row);
}

}  // namespace

void set_entry(App& app, std::size_t row, std::optional<std::string> status,
               std::optional<std::string> note) {
  Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return;
  if (review_held(app)) return say_review_held(app);
  // Removing a row that has no entry changes nothing in the pass, but still counts as an edit.
  if (!status) {
    pass->st.erase(*name);
    note_row_edit(app, row);
    return;
  }
  // Creates the entry when the row has none; an existing one keeps its marks, since only the
  // status and note are assigned.
  Entry& entry = pass->st[*name];
  entry.s = std::move(*status);
  if (entry.s == kStatusOk) entry.n.clear();
  else if (note) entry.n = std::move(*note);
  note_row_edit(app, row);
}

void toggle_fix(App& app) {
  const auto row = current_row(app);
  if (!row || nothing_shown(app)) return;
  if (review_held(app)) return say_review_held(app);
  const Entry* entry = find_entry(app, *row);
  if (entry && entry->s == kStatusFix) {
    set_entry(app, *row, std::nullopt, std::nullopt);
    app.note_text.clear();
  } else {
    // The box's text is always passed, so an empty box clears a note the entry had under another
    // status.
    set_entry(app, *row, std::string(kStatusFix), trimmed(app.note_text));
  }
}

void apply_note(App& app) {
  const auto row = current_row(app);
  if (!row) return;
  std::string note = trimmed(app.note_text);
  if (entry_status_of_row(app, *row) == kStatusFix || !note.empty())
    set_entry(app, *row, std::string(kStatusFix), std::move(note));
}

void add_mark(App& app, std::size_t row, std::string style, double x, double y) {
  // A position without a number has no stored form.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!current_pass(app) || !row_name(app, row)) return;
  // Checked here although set_entry checks too: with the pass, the name and the hold settled
  // first, set_entry cannot return early, and the lookup after it finds an entry.
  if (review_held(app)) return say_review_held(app);
  const Entry* entry = find_entry(app, row);
  // An existing entry's note wins, even an empty one; the note box counts only for a row without
  // an entry.
  std::string note = entry ? entry->n : trimmed(app.note_text);
  set_entry(app, row, std::string(kStatusFix), std::move(note));
  Entry* e = find_entry_mut(app, row);
  e->m.push_back(Mark{x, y, std::move(style), std::string()});
  // set_entry numbered an edit before the mark existed. This second one covers the mark, so the
  // row appears twice in the log.
  note_row_edit(app, row);
  app.selected_mark = e->m.size() - 1;
  app.mark_note_text.clear();
  app.focus_mark_note = true;
}

void set_mark_note(App& app, std::size_t row, std::size_t k, std::string_view note) {
  Entry* entry = find_entry_mut(app, row);
  if (!entry || k >= entry->m.size()) return;
  if (review_held(app)) return say_review_held(app);
  entry->m[k].n = trimmed(note);
  note_row_edit(app, row);
}

std::optional<std::vector<std::size_t>> rows_edited_since(const App& app, std::uint64_t since) {
  if (since > app.review_edits) return std::nullopt;
  // SIZE_MAX as the row skips the pairs numbered `since` itself. With review_edits at 10 and since
  // at 7, edits 8, 9 and 10 must be found; if 9 was logged for no row, two are found instead of
  // three and the answer is none. With since at 10 the result is an empty list, meaning nothing
  // changed.
  const auto first = std::upper_bound(app.row_edits.begin(), app.row_edits.end(),
                                      std::pair<std::uint64_t, std::size_t>{since, SIZE_MAX});
  // The numbers only grow, one by one: all are here when as many are kept
  // as were made.
  if (static_cast<std::uint64_t>(app.row_edits.end() - first) != app.review_edits - since)
    return std::nullopt;
  std::vector<std::size_t> rows;
  rows.reserve(static_cast<std::size_t>(app.row_edits.end() - first));
  for (auto it = first; it != app.row_edits.end(); ++it) rows.push_back(it->second);
  return rows;
}

const Entry* find_entry(const App& app, std::size_t row) {
  const Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return nullptr;
  auto it = pass->st.find(*name);
  return it == pass->st.end() ? nullptr : &it->second;
}

std::string entry_status_of_row(const App& app, std::size_t row) {
  const Entry* entry = find_entry(app, row);
  return entry ? entry->s : std::string();
}

StatusCounts count_statuses(const App& app, const std::vector<std::size_t>& rows) {
  StatusCounts counts;
  counts.total = rows.size();
  if (rows.empty()) return counts;
  // Rows without an entry or with another status count only in the total, so approved and to_fix
  // may add up to less.
  for (std::size_t row : rows) {
    const Entry* entry = find_entry(app, row);
    if (!entry) continue;
    if (entry->s == kStatusOk) ++counts.approved;
    else if (entry->s == kStatusFix) ++counts.to_fix;
  }
  return counts;
}

}  // namespace tv
