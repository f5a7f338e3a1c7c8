/*
 * Decides whether a glyph's outline changed, either element by element or through a summary of
 * each side. The exact way walks both element lists in step and stops at the first difference. The
 * loose way reduces each outline to a contour count, a box and an area and compares those, so
 * differently built curves can still match.
 */
#include "control/source/outline_change.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/geom/path.h"

namespace tv {

namespace {

// The number of entries of pts that an element of this verb uses. exact_changed compares only
// those, so leftover values in the other slots cannot pass for a change.
std::size_t point_count(PathVerb verb) {
  switch (verb) {
    case PathVerb::Move:
    case PathVerb::Line: return 1;
    case PathVerb::Quad: return 2;
    case PathVerb::Cubic: return 3;
    case PathVerb::Close: return 0;
  }
  return 0;
}

// A NaN difference counts as a change: !(d < 0.01).
bool near(double a, double b) { return std::fabs(a - b) < 0.01; }

bool exact_changed(const OutlinePath& a, const OutlinePath& b) {
  if (a.elements.size() != b.elements.size()) return true;
  for (std::size_t i = 0; i < a.elements.size(); ++i) {
    const PathElement& x = a.elements[i];
    const PathElement& y = b.elements[i];
    if (x.verb != y.verb) return true;
    for (std::size_t k = 0; k < point_count(x.verb); ++k)
      if (!near(x.pts[k].x, y.pts[k].x) || !near(x.pts[k].y, y.pts[k].y)) return true;
  }
  return false;
}

struct Shape {
  std::size_t contours = 0;
  Box box;
  double area = 0.0;
};

Shape measure(const OutlinePath& p) {
  Shape s;
  s.contours = static_cast<std::size_t>(std::count_if(
      p.elements.begin(), p.elements.end(), [](const PathElement& e) { return e.verb == PathVerb::Move; }));
  // Without a contour the box and area keep their defaults, so two empty outlines compare equal.
  if (s.contours > 0) {
    if (std::optional<Box> b = path_bounds(p)) s.box = *b;
    s.area = std::fabs(path_signed_area(p));
  }
  return s;
}

bool loose_changed(const OutlinePath& a, const OutlinePath& b) {
  const Shape x = measure(a), y = measure(b);
  if (x.contours != y.contours) return true;
  const double larger = std::fmax(x.area, y.area);  // a NaN gives way to the other
  // A larger area of 50000 allows a difference of 200; below an area of 1 the allowance stays at
  // 0.004.
  const double tolerance = std::fmax(larger, 1.0) * 0.004;
  if (std::fabs(x.area - y.area) > tolerance) return true;
  const double edges[4][2] = {
      {x.box.x0, y.box.x0}, {x.box.y0, y.box.y0}, {x.box.x1, y.box.x1}, {x.box.y1, y.box.y1}};
  for (const auto& e : edges)
    if (std::fabs(e[0] - e[1]) > 2.0) return true;
  return false;
}

}  // namespace

bool outline_changed(const OutlinePath& now, const OutlinePath& before, bool exact) {
  return exact ? exact_changed(now, before) : loose_changed(now, before);
}

}  // namespace tv
