#pragma once
// What the joins mode draws over a pair in its cell: the steep crossings,
// a deep knot and, where the group's pairs mostly touch, the gap.

#include <cstddef>

#include "control/view/cell_view.h"
#include "control/view/painter.h"

namespace tv {

struct App;
struct JoinMeasure;

// Marks the measure of (row, master) with the cell's view; nothing outside
// joins mode, while the previous version is shown or before the pair is
// measured.
void draw_join_overlays(const App& app, Painter& painter, const CanvasColors& col, std::size_t row,
                        std::size_t master, const CellView& view, bool english);

}  // namespace tv
