/*
 * Brings a brush's numbers into range and drops unusable per-node values, working on copies so
 * that the caller's data stays as it was. Node coordinates are only tested, not mended: the two
 * predicates report on them and leave the decision to the caller.
 */
#include "core/ink/ink_bounds.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

// A width that is not a number takes the default brush's; one below a
// unit is a unit.
double width_in_range(double v, double fallback) {
  if (std::isnan(v)) return fallback;
  if (!(v >= 1.0)) return 1.0;
  return std::min(v, max_nib_width);
}

double zero_or_more(double v, double most) {
  // The negated test also catches NaN, which fails every ordered comparison; infinity passes it
  // and ends at `most`.
  if (!(v > 0.0)) return 0.0;
  return std::min(v, most);
}

}  // namespace

Brush bounded_brush(const Brush& brush) {
  Brush b = brush;
  // An infinite width is not replaced here but clamped below: +inf becomes 4000, -inf becomes 1.
  if (std::isnan(brush.min) || std::isnan(brush.max) || !std::isfinite(brush.gamma)) {
    const Brush standard = default_brush();
    b.min = standard.min;
    b.max = standard.max;
    b.gamma = standard.gamma;
    if (!std::isnan(brush.min)) b.min = brush.min;
    if (!std::isnan(brush.max)) b.max = brush.max;
    if (std::isfinite(brush.gamma)) b.gamma = brush.gamma;
  }
  b.min = width_in_range(b.min, 1.0);
  b.max = width_in_range(b.max, 1.0);
  b.gamma = std::clamp(b.gamma, 0.1, 100.0);
  b.taper = zero_or_more(brush.taper, 1e7);
  // fmod keeps the sign: -450 becomes -90, not 270.
  b.angle = std::isfinite(brush.angle) ? std::fmod(brush.angle, 360.0) : 0.0;
  b.edge = zero_or_more(brush.edge, max_nib_width);
  b.smoothing = std::isfinite(brush.smoothing) ? brush.smoothing : 0.0;
  b.melt = zero_or_more(brush.melt, 1e6);
  return b;
}

bool stroke_is_inkable(const Contour& stroke) {
  return std::all_of(stroke.nodes.begin(), stroke.nodes.end(), [](const Node& n) {
    // A NaN coordinate fails the comparison and is refused too; a stroke without nodes passes.
    return std::abs(n.x) <= max_stroke_coordinate && std::abs(n.y) <= max_stroke_coordinate;
  });
}

Contour bounded_stroke(const Contour& stroke) {
  Contour c = stroke;
  for (Node& n : c.nodes) {
    if (n.w && !std::isfinite(*n.w)) n.w.reset();
    if (n.cap && !std::isfinite(*n.cap)) n.cap.reset();
  }
  return c;
}

bool layer_is_finite(const Layer& layer) {
  for (const Contour& c : layer.contours) {
    for (const Node& n : c.nodes) {
      if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
    }
  }
  return true;
}

}  // namespace tv
