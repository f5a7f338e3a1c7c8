#pragma once
// The strip under the canvas with which the reviewer judges the current
// row: back, to fix, the note box, and approve and go on. It returns an
// action word that the frame carries out with the same operations as the
// keys.

#include <optional>
#include <string>
#include <string_view>

#include "control/ui/palette.h"
#include "control/ui/panels.h"

namespace tv {

struct App;

inline constexpr std::string_view kActionBack = "back";
inline constexpr std::string_view kActionFix = "fix";
inline constexpr std::string_view kActionNext = "next";

// Whether there is a current row and it is exactly to fix.
bool current_row_is_fix(const App& app);

// The note box's width in what is left of the row.
inline float note_box_width(float available) {
  return available - 190 - 16 < 120 ? 120 : available - 190 - 16;
}

// The note as the box shows it while it does not have the keyboard, as the
// list shows it (right-to-left runs in visual order, clusters shaped); empty
// when that is the text itself, which the box then draws. While typed, the
// text stays in the order it is typed.
std::string note_box_shown(std::string_view note);

// "Suivant" / "Next" on a row to fix, "Valider · suivant" / "Approve · next"
// otherwise.
std::string_view approve_label(bool is_fix, bool english);

// The panel's content over `bar` (margins inside), and the bar itself.
void command_bar_panel(App& app, const Rect& bar, std::optional<std::string>& action);
void draw_command_bar(App& app, const Rect& row, std::optional<std::string>& action);
// The approve button with its right edge at `right`; true when clicked.
bool draw_approve_button(bool is_fix, bool english, Rgba fill, Rgba text, float right,
                         float center_y);

// Carries out an action word: "fix", "back" or "next"; any other does nothing.
void run_command_action(App& app, std::string_view action);

}  // namespace tv
