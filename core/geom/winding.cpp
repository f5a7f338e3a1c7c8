#include "core/geom/winding.h"

#include <algorithm>

#include "core/geom/bezier.h"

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
  // Segment by segment as the path is read: this runs once for every point
  // a merge or a test asks about, and a copy of the path each time cost more
  // than the crossings.
  int w = 0;
  auto add = [&](const BezierSegment& s) {
    double ymin = s.pts[0].y, ymax = s.pts[0].y, xmax = s.pts[0].x;
    for (std::size_t i = 1; i <= s.order(); ++i) {
      ymin = std::min(ymin, s.pts[i].y);
      ymax = std::max(ymax, s.pts[i].y);
      xmax = std::max(xmax, s.pts[i].x);
    }
    if (p.y < ymin || p.y > ymax || xmax <= p.x) return;
    if (s.kind == SegmentKind::Line) {
      w += crossing(s, 0.0, 1.0, p);
      return;
    }
    double prev = 0.0;
    for (double t : extrema_params(s)) {
      w += crossing(s, prev, t, p);
      prev = t;
    }
    w += crossing(s, prev, 1.0, p);
  };
  // Subpaths left open are closed by their straight line home.
  Point current{};
  Point start{};
  bool open = false;
  auto close = [&] {
    if (current != start) add(BezierSegment::line(current, start));
    current = start;
    open = false;
  };
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        if (open) close();
        current = start = e.pts[0];
        open = true;
        break;
      case PathVerb::Line:
        add(BezierSegment::line(current, e.pts[0]));
        current = e.pts[0];
        break;
      case PathVerb::Quad:
        add(BezierSegment::quad(current, e.pts[0], e.pts[1]));
        current = e.pts[1];
        break;
      case PathVerb::Cubic:
        add(BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]));
        current = e.pts[2];
        break;
      case PathVerb::Close:
        close();
        break;
    }
  }
  if (open) close();
  return w;
}

}  // namespace tv
