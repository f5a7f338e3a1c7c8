#pragma once
// Where each glyph cell of a screenshot lies, written beside the picture so
// that the picture can be checked against the outlines it shows.

#include <string>
#include <vector>

#include "control/app/app.h"
#include "core/base/result.h"

namespace tv {

// "capture.png" gives "capture.png.cells.tsv".
std::string cell_geometry_path(const std::string& screenshot_path);

// A header line, then one tab-separated line per cell: glyph, master
// index, rectangle (left, top, right, bottom), scale and origin, in screen
// points, the numbers in full precision.
std::string cell_geometry_text(const std::vector<DrawnCell>& cells);

Status write_cell_geometry(const std::string& path, const std::vector<DrawnCell>& cells);

// The screenshot run's part: the cells of the frame whose picture is asked
// for are kept; each frame starts drawing its own afresh.
void keep_captured_cells(App& app);
void end_cell_frame(App& app);
// Writes the kept cells beside the picture; a failure ends the run as one.
std::optional<std::string> save_captured_cells(const App& app);

}  // namespace tv
