#pragma once
// The placement shared by every cell of a row: font units to screen
// points through the scale, the zoom and the pan centre.

#include "control/view/painter.h"
#include "core/geom/point.h"

namespace tv {

struct CellView {
  double s = 1.0;  // screen points per font unit, zoom included
  Point c;         // font point shown at the rectangle centre
  Vec2 r;          // rectangle centre

  Vec2 origin() const {
    return {static_cast<float>(r.x - s * c.x), static_cast<float>(r.y + s * c.y)};
  }
  Vec2 to_screen(Point p) const {
    return {static_cast<float>(r.x - s * c.x + s * p.x),
            static_cast<float>(r.y + s * c.y - s * p.y)};
  }
  Point to_font(Vec2 p) const {
    return {(p.x - (r.x - s * c.x)) / s, ((r.y + s * c.y) - p.y) / s};
  }
};

// The colours of the canvas, named by their use, out of the theme.
struct CanvasColors {
  Rgba surface, note_bg, cell_bg, panel_fill, separator, panel_stroke, metric_span,
      faint_stroke, strong_text, body_text, muted_text, faint_text, approved, attention;
};
CanvasColors canvas_colors(const Palette& p);

}  // namespace tv
