#pragma once
// The side panel: the list of the rows to fix or of the groups with their
// progress above, the Review and Font pages below. A click in the list
// moves the review at once; the Review page's buttons are carried out after
// the panel is drawn, as the menus' requests are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "control/app/cli_options.h"
#include "control/app/entries.h"
#include "control/source/context.h"
#include "control/ui/palette.h"
#include "control/ui/pass_panel.h"

namespace tv {

struct App;
struct AxisSetting;
struct TopBarRequests;
class UiFrame;

// The status of every row of the document in the current pass, by row
// index. Made in one ordered walk of the pass beside the rows sorted by
// name, so that a font of 60,000 glyphs costs no look-up per row.
enum class RowStatus : std::uint8_t { None, Ok, Fix, Other };
std::vector<RowStatus> row_statuses(const App& app);

// The row index of every list entry whose status is "fix", in list order;
// the filters play no part.
std::vector<std::size_t> collect_fix_rows(const App& app, const std::vector<RowStatus>& statuses);
std::vector<std::size_t> collect_fix_rows(const App& app);
// count_statuses over `rows` from the statuses above.
StatusCounts count_row_statuses(const std::vector<std::size_t>& rows,
                                const std::vector<RowStatus>& statuses);

// Rows [first, last) of a list of `count` rows, `step` apart, that meet a
// view of height `view_h` scrolled down by `scroll_y`.
std::pair<std::size_t, std::size_t> visible_row_range(std::size_t count, float step,
                                                      float scroll_y, float view_h);

// "12/40 · 3 ⚑" while something is to fix, else "12/40".
std::string group_count_text(std::size_t approved, std::size_t to_fix, std::size_t total,
                             bool english);

// The second line of a to-fix row and its colour: the note, the marks, or
// "no note".
struct FixRowLine {
  std::string text;
  PaletteEntry color = kTextMuted;
  bool operator==(const FixRowLine&) const = default;
};
FixRowLine fix_row_line(std::string_view note, std::size_t marks, bool english);


// A click on a group header: selects it and moves to its first unseen row
// passing the filters, else its first passing row; a second click clears it.
void click_group(App& app, std::size_t group);
// A click on a to-fix row: the filters are cleared when they hide it.
void click_fix_row(App& app, std::size_t row);

// The request that carries out an action word of the Review page.
void add_action_request(const PassAction& action, TopBarRequests& requests);

// The whole panel inside the side panel's window; the actions of its
// Review page are carried out at its end.
void draw_side_panel(App& app, UiFrame& frame);

}  // namespace tv
