#pragma once
// The review canvas: the current row once per shown master, side by side
// at one scale, under its header; the empty state when nothing is shown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/view/imgui_painter.h"
#include "control/view/painter.h"

namespace tv {

// The size of a glyph row's own characters beside its name; the interface
// fonts hold the scripts most often met there at the baked size nearest it.
constexpr float kHeaderCharsSize = 16.0f;

struct App;
struct AxisSetting;
struct SessionItem;

// Resets the zoom, the pan and the selected mark when the current row is
// not the one the canvas last showed.
void sync_view_to_row(App& app);

// The empty state's message, or none when a row is shown.
std::optional<std::string> empty_state_message(const App& app);

// The header's status badge; returns its right edge.
float paint_status_badge(Painter& painter, std::string_view text, Rgba color, bool filled,
                         Rgba alt_stroke, float x, float y, Rgba plain);

// Whether the toggle button `id` laid out over `r` was clicked this frame;
// the window senses it with an invisible button, tests answer directly.
using ToggleSense = std::function<bool(ScreenRect r, std::string_view id)>;
inline constexpr std::string_view kToggleBefore = "avant";
inline constexpr std::string_view kToggleGhost = "filigrane";

// Whether the header's characters are drawn: each has a glyph in the
// interface fonts and none is a space, a control or a white-space character.
// The test is on the characters as the line draws them (Arabic in the
// joining forms its neighbours give).
bool header_chars_visible(Painter& painter, const std::vector<char32_t>& chars);

// A pair's two characters as one text, as the header draws them beside
// its title (empty for a glyph row): the interface fonts are asked for
// them with the row names.
std::string pair_chars_text(const SessionItem& item);

// The row's title as the header draws it: a pair's arrow points from its
// first letter to its second as they are drawn, right to left included; a
// character the interface fonts cannot show is given as its code point
// rather than as a question mark.
std::string row_title(Painter& painter, const SessionItem& item);

// Title, code points, characters, badges, info line and marks line, then
// the comparison band when there is a previous pass or version; clicks on
// the band's toggles flip `show_before` and the ghost setting. Returns the
// y at which the cells start.
float draw_row_header(App& app, Painter& painter, ScreenRect canvas, std::size_t row,
                      const ToggleSense& sense = {});

// One "{axis} {value}" per entry of a master's location, values rounded to
// whole numbers.
std::vector<std::string> format_axis_values(const std::vector<AxisSetting>& location);

// Above a cell, on the middle line `ym`: the master's name, the "before"
// label while the previous version is shown, and the axis values at the
// right edge.
void draw_cell_header(const App& app, Painter& painter, std::size_t master, float x, float w,
                      float ym);

// Whether the button `id` laid out over `r` was clicked this frame; the
// window also shows `hover` as its hover text.
using ButtonSense =
    std::function<bool(ScreenRect r, std::string_view id, std::string_view hover)>;
inline constexpr std::string_view kZoomFit = "zoom-fit";
inline constexpr std::string_view kZoomIn = "zoom-in";
inline constexpr std::string_view kZoomOut = "zoom-out";

// The zoom buttons and the zoom factor, right to left from the last
// cell's right edge `right`, just under the outline area's top `ya`.
void draw_zoom_strip(App& app, Painter& painter, float right, float ya,
                     const ButtonSense& sense = {});

// Top-left corner of the mark-note editor for a badge at `badge`: right of
// it, or left when it would pass the cell's right edge, never left of the
// cell's left edge; kept inside the outline area from `ya` to `yb`.
Vec2 mark_note_editor_origin(Vec2 badge, float cell_left, float cell_right, float ya, float yb);
inline constexpr float kMarkNoteWidth = 240.0f;
inline constexpr float kMarkNoteHeight = 28.0f;

// What the editor's field did this frame: a changed text becomes the
// selected mark's note, a lost focus closes the editor.
void apply_mark_note_edit(App& app, std::size_t row, bool changed, bool deactivated);

// The shell's end-of-list card, drawn in the region the canvas opens for
// it: the title, the approved, to-fix and total counts of the list, and the
// pass actions.
using EmptyStateCard = std::function<void(App& app, std::string_view title, std::uint64_t approved,
                                          std::uint64_t to_fix, std::uint64_t total)>;

// The canvas over the ImGui window being drawn, its texts in the fonts
// that `fonts` gives (the current font when it gives none). With no row to
// show it hands the empty state's message to `card`, or writes the message
// alone when there is none.
void draw_review_canvas(App& app, const FontChooser& fonts = {}, const EmptyStateCard& card = {});

}  // namespace tv
