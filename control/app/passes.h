#pragma once
// Passes: the list of rows of the current pass, a new pass with the rows
// still to fix, choosing, deleting and clearing a pass.

#include <cstddef>

namespace tv {

struct App;
struct VersionJob;

// Rebuilds `list` and `position` from the current pass.
void pass_rows(App& app);
// A new pass with the rows of the list still to fix: its copy of the
// sources is made and opened off the interface thread, and the pass is made
// and saved once they are ready (finish_new_pass); the review is held
// meanwhile (review_held).
void new_pass(App& app);
// Makes the pass `job` prepared, with the previous version it opened.
void finish_new_pass(App& app, VersionJob& job);
// Makes pass k (from 0) current.
void select_pass(App& app, std::size_t k);
// Asks, then deletes the current pass (never the first).
void confirm_delete_pass(App& app);
// Asks, then empties the current pass's statuses, notes and marks.
void confirm_clear_pass(App& app);

}  // namespace tv
