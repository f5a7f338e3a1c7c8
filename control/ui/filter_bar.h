#pragma once
// The strip above the canvas: the go-to box, the group menu, the status
// filters, the points, mark and context switches, and the progress of the
// list at its right end. Choices take effect at once, in the same frame.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "control/app/cli_options.h"
#include "control/links/glyph_groups.h"
#include "control/ui/panels.h"

namespace tv {

struct App;

// The status filter buttons shown for the state, in their order.
struct StatusChoice {
  ReviewFilter value;
  std::string label;
};
std::vector<StatusChoice> status_filter_choices(const App& app);

// The closed text of the group menu.
std::string group_menu_label(const App& app);

// A group chosen in the menu (none: all groups): the filter changes and,
// when the current row no longer passes, the first row that passes
// becomes current.
void choose_group(App& app, std::optional<GlyphGroup> group);
// A status filter button clicked: the same, for the status filter. The
// button already selected changes nothing.
void choose_status_filter(App& app, ReviewFilter value);

// What a group menu entry chose this frame.
struct GroupChoice {
  bool chosen = false;
  std::optional<GlyphGroup> group;  // none: all groups
};
GroupChoice group_menu_contents(const std::vector<GlyphGroup>& group_ids,
                                std::optional<GlyphGroup> group_filter, bool english);

// The go-to box's hint in the review mode.
std::string_view goto_hint(bool joins, bool english);

// Where the last frame put the switches: in the bar, in the "»" menu of
// those that did not fit (while it is open), and the menu's button.
struct FilterBarPlacement {
  struct Placed {
    std::string label;
    Rect rect;
  };
  std::vector<Placed> bar, menu;
  std::optional<Rect> more;
};
const FilterBarPlacement& last_filter_bar_placement();

// The bar's content, over the panel `bar` (its margins inside).
void filter_bar_panel(App& app, const Rect& bar);
void draw_filter_bar(App& app, const Rect& row);
void draw_progress_summary(App& app, const Rect& area);

}  // namespace tv
