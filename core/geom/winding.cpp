#include "core/geom/winding.h"

#include <algorithm>

#include "core/geom/bezier.h"
#include "core/geom/path.h"

namespace tv {
namespace {

// The crossings of one piece that is monotonic in y with the rightward ray
// from p: +1 going up, −1 going down, rows counted half-open.
int crossing(const BezierSegment& s, double t0, double t1, Point p) {
  const Point a = point_at(s, t0);
  const Point b = point_at(s, t1);
  const bool up = b.y > a.y;
  if (up ? !(a.y <= p.y && p.y < b.y) : !(b.y <= p.y && p.y < a.y)) return 0;
  double x;
  if (s.kind == SegmentKind::Line) {
    x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
  } else {
    double lo = t0, hi = t1;
    for (int i = 0; i < 52; ++i) {
      const double mid = 0.5 * (lo + hi);
      const bool below = point_at(s, mid).y < p.y;
      (below == up ? lo : hi) = mid;
    }
    x = point_at(s, 0.5 * (lo + hi)).x;
  }
  if (x <= p.x) return 0;
  return up ? 1 : -1;
}

}  // namespace

int winding_number(const OutlinePath& path, Point p) {
  // Subpaths left open are closed by their straight line home.
  OutlinePath closed;
  closed.elements.reserve(path.elements.size() + 4);
  bool open = false;
  for (const PathElement& e : path.elements) {
    if (e.verb == PathVerb::Move && open) closed.close();
    closed.elements.push_back(e);
    if (e.verb == PathVerb::Move) open = true;
    if (e.verb == PathVerb::Close) open = false;
  }
  if (open) closed.close();
  int w = 0;
  for (const BezierSegment& s : path_segments(closed)) {
    double ymin = s.pts[0].y, ymax = s.pts[0].y, xmax = s.pts[0].x;
    for (std::size_t i = 1; i <= s.order(); ++i) {
      ymin = std::min(ymin, s.pts[i].y);
      ymax = std::max(ymax, s.pts[i].y);
      xmax = std::max(xmax, s.pts[i].x);
    }
    if (p.y < ymin || p.y > ymax || xmax <= p.x) continue;
    if (s.kind == SegmentKind::Line) {
      w += crossing(s, 0.0, 1.0, p);
      continue;
    }
    double prev = 0.0;
    for (double t : extrema_params(s)) {
      w += crossing(s, prev, t, p);
      prev = t;
    }
    w += crossing(s, prev, 1.0, p);
  }
  return w;
}

}  // namespace tv
