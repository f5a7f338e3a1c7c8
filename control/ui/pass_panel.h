#pragma once
// The Review page of the side panel: where the current pass stands, the
// export, import and copy buttons, the next pass, and the previous version
// to compare with. It changes nothing itself: each button hands back one
// action word, which the side panel carries out after drawing.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "control/app/entries.h"
#include "control/ui/palette.h"

namespace tv {

struct App;

// The word of the last button clicked in the frame: "export", "import",
// "copy", "pass", "compare", "stop", "delete" or "select" (with `pass`).
struct PassAction {
  std::string word;
  std::size_t pass = 0;  // "select" only: the pass chosen, from 0
};
using ActionSlot = std::optional<PassAction>;

// "Pass 2" and the rows it covers.
std::string pass_heading(std::size_t current, bool english);
std::string pass_scope_text(std::size_t current, bool joins, bool english);
// "created 2025-03-12 · 1,204 glyphs"; the date is empty when the stamp is
// too short to hold one.
std::string pass_created_caption(std::string_view created, std::size_t total, bool joins,
                                 bool english);
// "3 approved · 1 to fix · 8 to see".
std::string pass_counts_caption(std::size_t approved, std::size_t to_fix, std::size_t total,
                                bool english);
// "New pass (3 glyphs)".
std::string new_pass_label(std::size_t to_fix, bool joins, bool english);
// How many rows of the pass changed since the previous version.
std::string changed_rows_sentence(std::size_t n, bool joins, bool english);

// `counts`: count_statuses over the list, which the caller has at hand.
void draw_pass_panel(App& app, const Palette& p, bool english, ActionSlot& slot,
                     const StatusCounts& counts);
void draw_pass_panel(App& app, const Palette& p, bool english, ActionSlot& slot);
void draw_export_panel(const Palette& p, bool english, ActionSlot& slot);
void draw_compare_buttons(const Palette& p, bool english, ActionSlot& slot,
                          const std::vector<std::string>& before);

}  // namespace tv
