#pragma once
// Filters and moving through the list of the current pass. Moving never
// rebuilds the list; the filters are tested position by position.

#include <cstddef>
#include <string_view>

#include "control/app/entries.h"

namespace tv {

struct App;

inline constexpr std::size_t kHistoryLimit = 500;

// Whether list[i] passes the group filter and the status filter.
bool row_matches_filter(const App& app, std::size_t i);
// How many places of the list pass the filters. Counted once, then kept
// as statuses change: an edit of one row's entry changes its own places
// only, so a frame costs the same whatever the filter shows.
std::size_t shown_row_count(const App& app);
// count_statuses over the whole list, kept the same way.
StatusCounts list_status_counts(const App& app);
// Whether the canvas shows no row: the end of the list was reached for the
// filter, or no row passes it. The review actions then do nothing, since
// the row the position points at is hidden.
bool nothing_shown(const App& app);
// Approves the current row unless it is to fix, then moves to the next row
// that passes the filters, going on at the start after the end.
void approve_and_next(App& app);
// Back to the last position left, or to the previous row that passes.
void go_back(App& app);
// Records a position being left; the oldest goes beyond 500.
void push_history(App& app, std::size_t old_position);
// Makes list[p] current, remembering the row left when it differs.
void move_to_position(App& app, std::size_t p);
// Jumps to the first row matching a name, a character or a code point;
// false, with a notice that says so, when no row matches (an empty text
// or no document: false and nothing said).
bool go_to(App& app, std::string_view text);

}  // namespace tv
