#pragma once
// The review canvas: the current row once per shown master, side by side
// at one scale, under its header; the empty state when nothing is shown.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "control/view/painter.h"

namespace tv {

struct App;

// Resets the zoom, the pan and the selected mark when the current row is
// not the one the canvas last showed.
void sync_view_to_row(App& app);

// The empty state's message, or none when a row is shown.
std::optional<std::string> empty_state_message(const App& app);

// The header's status badge; returns its right edge.
float paint_status_badge(Painter& painter, std::string_view text, Rgba color, bool filled,
                         Rgba alt_stroke, float x, float y, Rgba plain);

// Title, code points, status, info line and marks line; returns the y at
// which the cells start.
float draw_row_header(App& app, Painter& painter, ScreenRect canvas, std::size_t row);

// The canvas over the ImGui window being drawn.
void draw_review_canvas(App& app);

}  // namespace tv
