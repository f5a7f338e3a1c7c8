#include "control/links/join_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {
namespace {

constexpr double kParallel = 1e-12;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kProbeOffset = 0.75;
constexpr double kProbeReach = 1.5;
constexpr double kProbeRoom = 0.3;

bool finite_path(const OutlinePath& path) {
  for (const PathElement& e : path.elements) {
    const int used = e.verb == PathVerb::Close ? 0
                     : e.verb == PathVerb::Quad ? 2
                     : e.verb == PathVerb::Cubic ? 3
                                                 : 1;
    for (int i = 0; i < used; ++i)
      if (!std::isfinite(e.pts[i].x) || !std::isfinite(e.pts[i].y)) return false;
  }
  return true;
}

Box points_box(const FlatOutline& f) {
  Box box = point_box(f.polylines.front().front());
  for (const Polyline& pl : f.polylines)
    for (Point p : pl) box = include(box, p);
  return box;
}

bool in_box(Point p, const Box& b) { return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1; }

// Some vertex of `points` inside `box` lies in the ink of `ink`.
bool runs_into(const FlatOutline& points, const Box& box, const FlatOutline& ink) {
  for (const Polyline& pl : points.polylines)
    for (Point p : pl)
      if (in_box(p, box) && winding_number(p, ink.polylines) != 0) return true;
  return false;
}

Box edge_box(const WindowSegment& e) {
  return {std::min(e.start.x, e.end.x), std::min(e.start.y, e.end.y), std::max(e.start.x, e.end.x),
          std::max(e.start.y, e.end.y)};
}

// The distance between two boxes; 0 when they meet.
double box_distance(const Box& a, const Box& b) {
  const double dx = std::max({0.0, a.x0 - b.x1, b.x0 - a.x1});
  const double dy = std::max({0.0, a.y0 - b.y1, b.y0 - a.y1});
  return std::hypot(dx, dy);
}

// The shortest connection between the two edge lists, vertex to edge both
// ways; the earlier pair wins a tie. Edge pairs whose boxes are already
// further apart than the best found cannot improve it and are passed over.
std::optional<JoinGap> nearest_points(const std::vector<WindowSegment>& t1,
                                      const std::vector<WindowSegment>& t2) {
  double best = std::numeric_limits<double>::max();
  JoinGap pair;
  std::vector<Box> boxes2;
  boxes2.reserve(t2.size());
  for (const WindowSegment& b : t2) boxes2.push_back(edge_box(b));
  for (const WindowSegment& a : t1) {
    const Box box_a = edge_box(a);
    for (std::size_t k = 0; k < t2.size(); ++k) {
      if (box_distance(box_a, boxes2[k]) >= best) continue;
      const WindowSegment& b = t2[k];
      const Point q = nearest_on_edge(a.start, b.start, b.end);
      const double d1 = length(q - a.start);
      if (d1 < best) {
        best = d1;
        pair = {a.start, d1, q};
      }
      const Point q2 = nearest_on_edge(b.start, a.start, a.end);
      const double d2 = length(q2 - b.start);
      if (d2 < best) {
        best = d2;
        pair = {q2, d2, b.start};
      }
    }
  }
  if (best < std::numeric_limits<double>::max() && best > kLeastGap) return pair;
  return std::nullopt;
}

std::vector<WindowSegment> all_edges(const FlatOutline& f) {
  const double inf = std::numeric_limits<double>::infinity();
  return segments_in_window(f.polylines, {-inf, -inf, inf, inf});
}

std::optional<JoinGap> find_gap(const OutlinePath& first, const OutlinePath& second, Point lo,
                                Point hi) {
  const FlatOutline g1 = flatten_outline(first, kGapTolerance);
  const FlatOutline g2 = flatten_outline(second, kGapTolerance);
  const double inf = std::numeric_limits<double>::infinity();
  const Box band{lo.x - kGapBand, -inf, hi.x + kGapBand, inf};
  std::vector<WindowSegment> t1 = segments_in_window(g1.polylines, band);
  std::vector<WindowSegment> t2 = segments_in_window(g2.polylines, band);
  // Letters too far apart for the band still stand apart: measure them
  // whole rather than report no gap, which would read as touching.
  if (t1.empty() || t2.empty()) {
    t1 = all_edges(g1);
    t2 = all_edges(g2);
  }
  return nearest_points(t1, t2);
}

}  // namespace

bool probe_blend(const FlatOutline& first, const FlatOutline& second, Point start, Point end,
                 Point hit) {
  Point dir = end - start;
  const double len = length(dir);
  if (len >= 1e-12) dir = dir * (1.0 / len);
  const Point n = Point{-dir.y, dir.x} * kProbeOffset;
  const double behind = length(hit - start);
  if (behind >= kProbeRoom) {
    const Point b = hit - dir * std::min(behind, kProbeReach);
    if (!inside_union(b + n, first, second) || !inside_union(b - n, first, second)) return true;
  }
  const double ahead = length(end - hit);
  if (ahead < kProbeRoom) return false;
  const Point a = hit + dir * std::min(ahead, kProbeReach);
  return !inside_union(a + n, first, second) || !inside_union(a - n, first, second);
}

JoinMeasure analyze_join(const OutlinePath& first, const OutlinePath& second, double units_per_em) {
  JoinMeasure m;
  if (!finite_path(first) || !finite_path(second)) return m;
  const FlatOutline f1 = flatten_outline(first, kCrossingTolerance);
  const FlatOutline f2 = flatten_outline(second, kCrossingTolerance);
  if (f1.polylines.empty() || f2.polylines.empty()) {
    m.ligature = true;
    return m;
  }
  const Box b1 = points_box(f1);
  const Box b2 = points_box(f2);
  const Point lo{std::max(b1.x0, b2.x0), std::max(b1.y0, b2.y0)};
  const Point hi{std::min(b1.x1, b2.x1), std::min(b1.y1, b2.y1)};
  const Box window{lo.x - kCrossingMargin, lo.y - kCrossingMargin, hi.x + kCrossingMargin,
                   hi.y + kCrossingMargin};
  if (window.x0 <= window.x1 && window.y0 <= window.y1) {
    const std::vector<WindowSegment> s1 = segments_in_window(f1.polylines, window);
    const std::vector<WindowSegment> s2 = segments_in_window(f2.polylines, window);
    std::vector<ArcLengths> arcs1, arcs2;
    for (const Polyline& pl : f1.polylines) arcs1.push_back(cumulative_lengths(pl));
    for (const Polyline& pl : f2.polylines) arcs2.push_back(cumulative_lengths(pl));
    std::vector<ContourCrossing> side1, side2;
    std::vector<Box> boxes2;
    boxes2.reserve(s2.size());
    for (const WindowSegment& b : s2) boxes2.push_back(edge_box(b));
    for (const WindowSegment& a : s1) {
      const Box box_a = edge_box(a);
      const Point ta = a.end - a.start;
      for (std::size_t k = 0; k < s2.size(); ++k) {
        // Edges whose boxes miss each other cannot cross.
        const Box& box_b = boxes2[k];
        if (box_b.x0 > box_a.x1 || box_b.x1 < box_a.x0 || box_b.y0 > box_a.y1 ||
            box_b.y1 < box_a.y0)
          continue;
        const WindowSegment& b = s2[k];
        const Point tb = b.end - b.start;
        const double c = cross(ta, tb);
        if (std::abs(c) < kParallel) continue;
        const Point d = b.start - a.start;
        const double s = cross(d, tb) / c;
        const double r = cross(d, ta) / c;
        if (s < 0.0 || s > 1.0 || r < 0.0 || r > 1.0) continue;
        const Point p = a.start + ta * s;
        side1.push_back({p, a.polyline, length(p - a.start) + arcs1[a.polyline].at[a.edge]});
        side2.push_back({p, b.polyline, length(p - b.start) + arcs2[b.polyline].at[b.edge]});
        if (!probe_blend(f1, f2, a.start, a.end, p) || !probe_blend(f1, f2, b.start, b.end, p))
          continue;
        const Point u1 = segment_tangent(f1, a.polyline, a.edge, s);
        const Point u2 = segment_tangent(f2, b.polyline, b.edge, r);
        const double angle = std::acos(std::min(std::abs(dot(u1, u2)), 1.0)) * kDegreesPerRadian;
        const bool merged = std::any_of(m.hits.begin(), m.hits.end(), [&](const JoinHit& h) {
          return std::hypot(h.x - p.x, h.y - p.y) <= kHitMergeRadius;
        });
        if (!merged) m.hits.push_back({p.x, p.y, angle});
        m.max_angle = std::max(m.max_angle, angle);
      }
    }
    const double scale = kKnotScaleFactor * units_per_em;
    const auto k1 = classify_join_side(f1.polylines, f2.polylines, std::move(side1), scale, f1, f2);
    const auto k2 = classify_join_side(f2.polylines, f1.polylines, std::move(side2), scale, f1, f2);
    if (k1 && k2)
      m.knot = k2->depth > k1->depth ? k2 : k1;
    else
      m.knot = k1 ? k1 : k2;
    if (!m.hits.empty()) return m;
    if (runs_into(f2, b1, f1) || runs_into(f1, b2, f2)) return m;
  }
  m.gap = find_gap(first, second, lo, hi);
  return m;
}

}  // namespace tv
