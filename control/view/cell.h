#pragma once
// One cell of the canvas: the current row at one master with its metric
// lines, advance, fill or points, the previous version's ghost and the
// marks; its input (zoom, pan, marks) is handled before it draws.

#include <cstddef>
#include <optional>
#include <string>

#include "control/view/cell_view.h"

namespace tv {

struct App;

// This frame's pointer input over one cell, as the toolkit reported it.
struct CellInput {
  bool hovered = false;
  std::optional<Vec2> pointer;
  float zoom_factor = 1.0f;  // pinch, or the wheel with the command key
  Vec2 scroll;
  bool dragged = false;
  Vec2 drag_delta;
  bool primary_click = false;
  bool double_click = false;
  bool secondary_click = false;  // or a long touch
};

enum class CellCursor { Default, Crosshair, Grab, Grabbing };

struct CellArgs {
  ScreenRect rect;
  std::size_t row = 0;
  std::string name;
  std::size_t master = 0;
  bool first_column = false;
  double box[4] = {0, 0, 0, 0};  // view box: min x, min y, max x, max y (font units)
  double scale = 1.0;            // at zoom 1
};

struct CellResult {
  std::optional<Vec2> selected_badge;  // where the mark being edited is drawn
  CellCursor cursor = CellCursor::Default;
};

// The view of the cell under the current zoom and pan.
CellView cell_view(const App& app, const CellArgs& args);

// Zoom, pan and mark clicks; changes only the view and the marks.
CellCursor cell_input_step(App& app, const CellInput& in, const CellArgs& args);

CellResult draw_cell(App& app, const CellInput& in, Painter& painter, const CellArgs& args);

}  // namespace tv
