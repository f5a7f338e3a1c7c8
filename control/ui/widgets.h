#pragma once
// The small widgets and painters the panels and the canvas share. A widget
// takes the next place of the current toolkit layout and returns what the
// pointer did with it; a painter only draws where it is told.

#include <string>
#include <string_view>
#include <vector>

#include "control/ui/fonts.h"
#include "control/ui/icons.h"
#include "control/ui/palette.h"
#include "control/ui/panels.h"

struct ImDrawList;

namespace tv {

struct App;

struct Response {
  bool clicked = false;
  bool hovered = false;
  Rect rect;
};

void paint_icon(ImDrawList& painter, const Rect& r, IconKind kind, Rgba color);
void paint_tool_icon(ImDrawList& painter, const Rect& r, ToolIcon kind, Rgba color);

// 8 of margin, the 14-point icon, 6 of gap, the label and 8 of margin; 24 high.
Response icon_button(const Palette& p, IconKind kind, std::string_view label, Rgba fill,
                     Rgba content, Rgba border);
// A row as wide as the layout, 26 high, with a detail text on the right.
Response list_row(const Palette& p, bool current, std::string_view label,
                  std::string_view detail);
// A toggle button; the caller flips its state on a click.
Response layout_colored_text(const Palette& p, std::string_view label, bool on);
Response caption_label(const Palette& p, std::string_view text);
// A tooltip with a name or a path as the lists draw it: right-to-left runs
// in visual order, clusters shaped.
void name_tooltip(std::string_view text, std::string_view note = {});
// True when a click chose another tab.
bool tab_bar(const Palette& p, const std::vector<std::string>& labels, std::size_t& selected);
void section_heading(const Palette& p, std::string_view text);

// A selectable row showing `text` as it is: the toolkit cuts a label at
// "##", and names from outside (files, masters) may hold it. `id` names
// the row (it starts with "##").
bool literal_selectable(std::string_view text, const char* id);

// Gives the keyboard focus to the next widget of the current panel. The
// toolkit moves the focus only within the window it is focused on, so the
// panel is focused first (it stays where it lies).
void focus_next_widget();
// The same for the field `id` of the current window, unless it has the
// keyboard already; called each frame until it has.
void focus_next_widget_once(const char* id);

enum class TextAlign { Start = 0, Center = 1, End = 2 };

// Text as drawn (after `atlas_text`) on one row of at most
// max(max_width, 8), cut with "…" when it does not fit.
std::string fit_text(std::string_view shown, UiFont font, float max_width);
// Width and height of one line of text; `shown_text_width` measures text
// `atlas_text` has converted already.
float text_width(std::string_view text, UiFont font);
float shown_text_width(std::string_view shown, UiFont font);
float line_height(UiFont font);

// Paints one line aligned on (x, y); the rectangle it takes. The second
// takes text `atlas_text` has converted already.
Rect paint_aligned_text(ImDrawList& painter, TextAlign h, TextAlign v, std::string_view text,
                        UiFont font, float x, float y, float max_width, Rgba color);
Rect paint_aligned_shown(ImDrawList& painter, TextAlign h, TextAlign v, std::string_view shown,
                         UiFont font, float x, float y, float max_width, Rgba color);

// The logo from x on the baseline y; its width.
float paint_logo(const App& app, ImDrawList& painter, float x, float y, float h);
float logo_text_width(float h);

// The top bar: its bottom rule, then a row over the rest of it, items
// centred vertically, in which `content` draws.
template <class Content>
void draw_top_bar_frame(const Palette& p, const Rect& bar, Content&& content);
void top_bar_rule(const Palette& p, const Rect& bar);
void begin_centered_row(const Rect& bar);
void end_centered_row();

template <class Content>
void draw_top_bar_frame(const Palette& p, const Rect& bar, Content&& content) {
  top_bar_rule(p, bar);
  begin_centered_row(bar);
  content();
  end_centered_row();
}

}  // namespace tv
