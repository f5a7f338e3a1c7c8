/*
 * Writes the rectangles of the drawn glyph cells as a table beside a screenshot. Cells gather in
 * app.drawn_cells while a frame is drawn; keep_captured_cells must copy them before end_cell_frame
 * empties that list, and save_captured_cells later writes the copy, not the current frame's cells.
 */
#include "control/ui/cell_geometry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/app/notice.h"
#include "control/review/store.h"
#include "core/base/message.h"

namespace tv {

std::string cell_geometry_path(const std::string& screenshot_path) {
  return screenshot_path + ".cells.tsv";
}

std::string cell_geometry_text(const std::vector<DrawnCell>& cells) {
  std::string out = "glyph\tmaster\tleft\ttop\tright\tbottom\tscale\torigin_x\torigin_y\n";
  char buf[256];
  for (const DrawnCell& c : cells) {
    // Nine significant digits bring a float back exactly, seventeen a double. The name is appended
    // on its own, so its length never meets the buffer's limit.
    std::snprintf(buf, sizeof buf, "\t%zu\t%.9g\t%.9g\t%.9g\t%.9g\t%.17g\t%.17g\t%.17g\n",
                  c.master, c.x0, c.y0, c.x1, c.y1, c.scale, c.origin_x, c.origin_y);
    out += c.name;
    out += buf;
  }
  return out;
}

Status write_cell_geometry(const std::string& path, const std::vector<DrawnCell>& cells) {
  // Beside the picture, written as the user named it (a link through).
  if (const int error = write_at_user_path(path, cell_geometry_text(cells)); error != 0)
    return Failure{system_message(error)};
  return ok_status();
}

void keep_captured_cells(App& app) {
  if (app.cell_geometry) app.captured_cells = app.drawn_cells;
}

void end_cell_frame(App& app) { app.drawn_cells.clear(); }

std::optional<std::string> save_captured_cells(const App& app) {
  // None means either that nothing was asked for or that the write succeeded; only a failure gives
  // text.
  if (!app.cell_geometry || !app.screenshot_path) return std::nullopt;
  const std::string path = cell_geometry_path(*app.screenshot_path);
  const Status written = write_cell_geometry(path, app.captured_cells);
  if (written.ok()) return std::nullopt;
  return std::string(tr(app.lang, "géométrie des cellules non écrite : ", "cell geometry not written: ")) + path +
         " : " + written.message();
}

}  // namespace tv
