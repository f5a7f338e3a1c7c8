#pragma once
// What the reviewer says about one row in the current pass: its status,
// its note and its numbered marks. Rows are indices into the rows of the
// open document; every change marks the review changed, and the
// housekeeping step saves it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/review/review.h"

namespace tv {

struct App;

// The one writer of statuses and notes. No status removes the row's entry
// with its note and marks; "ok" empties the note; another status replaces
// the note only when one is given. Marks always stay.
void set_entry(App& app, std::size_t row, std::optional<std::string> status,
               std::optional<std::string> note);

// The to-fix command on the current row: a "fix" row loses its entry (and
// the note box is emptied); any other row becomes "fix" with the box's note.
void toggle_fix(App& app);
// The note box applied to the current row: a "fix" row takes it (even
// empty); another row becomes "fix" once the note is not blank.
void apply_note(App& app);
// A mark on the row: the row becomes "fix" keeping its note, and the new
// mark is selected for its note. A position that is not finite is refused.
void add_mark(App& app, std::size_t row, std::string style, double x, double y);
// The note of mark k (from 0); nothing when the row or the mark is missing.
void set_mark_note(App& app, std::size_t row, std::size_t k, std::string_view note);

// The rows whose entry was edited after the review's edit number `since`,
// oldest first (a row may come again); none when an edit since then was
// not of one row (a pass, an import, another document) or is no longer
// kept: the caller then makes its figures again from the whole review.
std::optional<std::vector<std::size_t>> rows_edited_since(const App& app, std::uint64_t since);

const Entry* find_entry(const App& app, std::size_t row);
// The status text, empty when the row has no entry.
std::string entry_status_of_row(const App& app, std::size_t row);

struct StatusCounts {
  std::size_t approved = 0;
  std::size_t to_fix = 0;
  std::size_t total = 0;
};
// Counts "ok" and "fix" among the given rows; total is the number given.
StatusCounts count_statuses(const App& app, const std::vector<std::size_t>& rows);

}  // namespace tv
