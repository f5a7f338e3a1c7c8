/*
 * Thins a closed ring as two open runs, splitting each at its farthest point from the chord; a run
 * leaves out its last point because the next one starts with it, so no seam point appears twice.
 */
#include "core/ink/polygon_simplify.h"

#include <cmath>

namespace tv {

void simplify_run(std::span<const Point> run, double tolerance, std::vector<Point>& out) {
  // The second half of each split continues in this loop, so nesting grows
  // only with the first halves.
  for (;;) {
    const std::size_t m = run.size();
    if (m < 3) {
      if (m == 2) out.push_back(run[0]);
      return;
    }
    const Point s0 = run[0];
    const Point d = run[m - 1] - s0;
    const double len = length(d);
    std::size_t j = 1;
    double best = -1.0;
    for (std::size_t i = 1; i + 1 < m; ++i) {
      // A near-zero chord has no usable direction, so distance to s0 replaces it. For (0,0),
      // (5,1), (10,0) this gives 10 / 10 = 1.
      const double dist = len >= 1e-9 ? std::abs(cross(run[i] - s0, d)) / len : length(run[i] - s0);
      if (dist > best) {
        best = dist;
        j = i;
      }
    }
    if (!(best > tolerance)) {
      out.push_back(s0);
      return;
    }
    // j lies in 1..m-2, so both halves are shorter than the run and the splitting ends.
    simplify_run(run.first(j + 1), tolerance, out);
    run = run.subspan(j);
  }
}

std::vector<Point> simplify_polygon(std::span<const Point> points, double tolerance) {
  const std::size_t n = points.size();
  if (n <= 3) return {points.begin(), points.end()};
  std::size_t k = 1;
  double best = -1.0;
  for (std::size_t i = 1; i < n; ++i) {
    const double d = length(points[i] - points[0]);
    if (d >= best) {
      best = d;
      k = i;
    }
  }
  std::vector<Point> out;
  simplify_run(points.first(k + 1), tolerance, out);
  std::vector<Point> tail(points.begin() + static_cast<std::ptrdiff_t>(k), points.end());
  // Closes the ring; this end point is never appended.
  tail.push_back(points[0]);
  simplify_run(tail, tolerance, out);
  return out;
}

}  // namespace tv
