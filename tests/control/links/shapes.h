#pragma once
// Small synthetic letters for the join tests: boxes, bars and polygons in
// font units.

#include <cmath>
#include <initializer_list>

#include "core/model/outline_path.h"

namespace tv::test {

inline OutlinePath polygon(std::initializer_list<Point> points) {
  OutlinePath p;
  bool first = true;
  for (Point q : points) {
    if (first)
      p.move_to(q);
    else
      p.line_to(q);
    first = false;
  }
  p.close();
  return p;
}

// Counter-clockwise; `clockwise` for a counter.
inline OutlinePath box(double x0, double y0, double x1, double y1, bool clockwise = false) {
  if (clockwise) return polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A straight stroke of the given width through `center`, at `degrees` from
// the x axis.
inline OutlinePath bar(Point center, double degrees, double length, double width) {
  const double a = degrees * M_PI / 180.0;
  const Point along{std::cos(a) * length / 2, std::sin(a) * length / 2};
  const Point across{-std::sin(a) * width / 2, std::cos(a) * width / 2};
  return polygon({center - along - across, center + along - across, center + along + across,
                  center - along + across});
}

inline OutlinePath joined(OutlinePath a, const OutlinePath& b) {
  a.elements.insert(a.elements.end(), b.elements.begin(), b.elements.end());
  return a;
}

}  // namespace tv::test
