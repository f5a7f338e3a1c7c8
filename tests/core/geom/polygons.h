#pragma once
// Polygons the fitting tests share: rings of points and their paths.

#include <cmath>
#include <vector>

#include "core/geom/point.h"
#include "core/model/outline_path.h"

namespace tv::test {

inline OutlinePath polygon_path(const std::vector<Point>& pts, bool closed = true) {
  OutlinePath p;
  p.move_to(pts[0]);
  for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
  if (closed) p.close();
  return p;
}

// n points on the circle, counter-clockwise from angle 0.
inline std::vector<Point> circle(double r, int n, Point c = {}) {
  constexpr double pi = 3.14159265358979323846;
  std::vector<Point> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * pi * i / n;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

}  // namespace tv::test
