/*
 * Turns outline paths into closed polylines with a source record for each edge, and answers point
 * and edge questions about such polylines. flatten_outline feeds the path elements to a
 * ContourBuilder, which moves each finished contour into the result as two parallel vectors. Edge
 * k runs from point k to the next one, wrapping to point 0, and origins[k] describes it;
 * segment_tangent relies on that pairing to get from a chord back to its curve.
 */
#include "core/geom/flatten.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

// Pieces for a curve whose second difference has length `bend`; a value
// that is not a number, or not positive, gives one piece.
int piece_count(double bend, double factor, double tolerance) {
  // Solves factor·bend/n² <= tolerance for n. With bend 100, factor 0.25 and tolerance 0.5 the
  // root of 50 is about 7.07, so 8 pieces.
  const double n = std::ceil(std::sqrt(bend * factor / tolerance));
  if (!(n >= 1.0)) return 1;
  // Capped before the cast, since a zero tolerance can make n infinite, which no int holds.
  return n > 64.0 ? 64 : static_cast<int>(n);
}

struct ContourBuilder {
  FlatOutline& out;
  Polyline points;
  std::vector<SegmentOrigin> origins;

  void append(Point p, const SegmentOrigin& o) {
    points.push_back(p);
    origins.push_back(o);
  }

  // A contour begun by a Move holds one point more than origins until here. Move and two Lines
  // give 3 points and 2 origins, and the closing line adds the third; had a third Line returned to
  // the start, the repeated point would go instead, leaving 3 and 3 again.
  void close() {
    if (points.size() >= 2) {
      if (length(points.front() - points.back()) < 1e-9)
        points.pop_back();
      else
        origins.push_back({BezierSegment::line(points.back(), points.front()), 0.0, 1.0});
    }
    if (points.size() >= 3 && origins.size() == points.size()) {
      out.polylines.push_back(std::move(points));
      out.origins.push_back(std::move(origins));
    }
    // Drops a rejected contour too, and brings moved-from vectors back to a known empty state.
    points.clear();
    origins.clear();
  }

  void append_curve(const BezierSegment& s, int n) {
    // Starts at 1 because the point at t = 0 is already stored as the end of the element before.
    for (int k = 1; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      append(point_at(s, t), {s, static_cast<double>(k - 1) / n, t});
    }
  }
};

}  // namespace

FlatOutline flatten_outline(const OutlinePath& path, double tolerance) {
  FlatOutline out;
  ContourBuilder b{out, {}, {}};
  Point current{};
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        b.close();
        b.points.push_back(e.pts[0]);
        current = e.pts[0];
        break;
      case PathVerb::Line:
        b.append(e.pts[0], {BezierSegment::line(current, e.pts[0]), 0.0, 1.0});
        current = e.pts[0];
        break;
      case PathVerb::Quad: {
        const BezierSegment s = BezierSegment::quad(current, e.pts[0], e.pts[1]);
        // A chord strays by at most an eighth of the second derivative over n². That derivative is
        // twice this difference, hence 0.25; a cubic's is at most six times the larger one, hence
        // 0.75.
        const double bend = length(s.pts[0] - 2.0 * s.pts[1] + s.pts[2]);
        b.append_curve(s, piece_count(bend, 0.25, tolerance));
        current = e.pts[1];
        break;
      }
      case PathVerb::Cubic: {
        const BezierSegment s = BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]);
        const double bend = std::max(length(s.pts[0] - 2.0 * s.pts[1] + s.pts[2]),
                                     length(s.pts[1] - 2.0 * s.pts[2] + s.pts[3]));
        b.append_curve(s, piece_count(bend, 0.75, tolerance));
        current = e.pts[2];
        break;
      }
      case PathVerb::Close:
        b.close();
        break;
    }
  }
  b.close();
  return out;
}

std::vector<WindowSegment> segments_in_window(const std::vector<Polyline>& polylines,
                                              const Box& window) {
  std::vector<WindowSegment> out;
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const Polyline& pl = polylines[i];
    for (std::size_t k = 0; k < pl.size(); ++k) {
      const Point a = pl[k];
      const Point b = pl[(k + 1) % pl.size()];
      // Only boxes are compared, so an edge may be listed without touching the window: (0,0) to
      // (10,10) is chosen for x 8..9, y 1..2.
      if (std::max(a.x, b.x) >= window.x0 && std::max(a.y, b.y) >= window.y0 &&
          std::min(a.x, b.x) <= window.x1 && std::min(a.y, b.y) <= window.y1)
        out.push_back({a, b, i, k});
    }
  }
  return out;
}

ArcLengths cumulative_lengths(const Polyline& polyline) {
  ArcLengths out;
  if (polyline.empty()) return out;
  out.at.reserve(polyline.size());
  out.at.push_back(0.0);
  for (std::size_t k = 1; k < polyline.size(); ++k)
    out.at.push_back(out.at.back() + length(polyline[k] - polyline[k - 1]));
  out.perimeter = out.at.back() + length(polyline.front() - polyline.back());
  return out;
}

namespace {

// The crossing of one edge with the ray from p to +x, signed by direction.
int edge_winding(Point p, Point a, Point b) {
  // Positive when p lies left of a→b. The half-open rows in the tests below count a vertex level
  // with p for one of its two edges only.
  const double s = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
  if (a.y <= p.y) return b.y > p.y && s > 0.0 ? 1 : 0;
  return b.y <= p.y && s < 0.0 ? -1 : 0;
}

}  // namespace

int winding_number(Point p, const std::vector<Polyline>& polylines) {
  int w = 0;
  for (const Polyline& pl : polylines) {
    const std::size_t n = pl.size();
    for (std::size_t k = 0; k < n; ++k) w += edge_winding(p, pl[k], pl[k + 1 == n ? 0 : k + 1]);
  }
  return w;
}

int winding_number(Point p, const std::vector<std::pair<Point, Point>>& edges) {
  int w = 0;
  for (const auto& [a, b] : edges) w += edge_winding(p, a, b);
  return w;
}

bool inside_union(Point p, const FlatOutline& first, const FlatOutline& second) {
  // The windings are tested apart, not summed: +1 in one outline and -1 in the other would cancel.
  return winding_number(p, first.polylines) != 0 || winding_number(p, second.polylines) != 0;
}

Point segment_tangent(const FlatOutline& outline, std::size_t polyline, std::size_t edge,
                      double t) {
  const Polyline& pl = outline.polylines[polyline];
  const Point d = pl[(edge + 1) % pl.size()] - pl[edge];
  const SegmentOrigin& o = outline.origins[polyline][edge];
  Point e = d;
  if (o.segment.kind != SegmentKind::Line) {
    // Maps the position on the edge to the curve's parameter: t = 0.5 on an edge covering
    // 0.25..0.5 gives 0.375.
    const double s = o.t0 + std::clamp(t, 0.0, 1.0) * (o.t1 - o.t0);
    e = derivative_at(o.segment, s);
  }
  const double le = length(e);
  if (le >= 1e-9) return e * (1.0 / le);
  const double ld = length(d);
  // A chord this short is returned unscaled, so the result is then not of unit length.
  return ld >= 1e-12 ? d * (1.0 / ld) : d;
}

Point nearest_on_edge(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = dot(ab, ab);
  if (len2 < 1e-12) return a;
  // Clamping keeps the foot of the perpendicular on the edge: for (0,0) to (10,0) and p = (13,4),
  // 1.3 becomes 1 and the result is (10,0).
  const double t = std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
  return a + ab * t;
}

}  // namespace tv
