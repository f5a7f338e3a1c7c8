#include "control/links/join_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tv {
namespace {

constexpr double kParallel = 1e-12;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kProbeOffset = 0.75;
// How far along each contour from a crossing the probes look, whatever the
// flattening: a notch of 30° opens wider than the offset by then.
constexpr double kProbeReach = 1.5;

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

// Where the two source curves really cross, near the crossing of their
// flattened edges: Newton steps from the edges' parameters. A crossing the
// steps do not settle on, or one that runs off, keeps the flattened point.
struct TrueCrossing {
  Point point;
  double u = 0.0;  // parameter on the first curve
  double v = 0.0;  // on the second
  bool refined = false;
};

constexpr double kRefineReach = 1.0;  // units from the flattened crossing

TrueCrossing refine_crossing(const SegmentOrigin& a, double u, const SegmentOrigin& b, double v,
                             Point flat) {
  TrueCrossing out{flat, u, v, false};
  for (int i = 0; i < 24; ++i) {
    const Point f = point_at(a.segment, u) - point_at(b.segment, v);
    if (length(f) < 1e-10) break;
    const Point da = derivative_at(a.segment, u);
    const Point db = derivative_at(b.segment, v) * -1.0;
    const double det = cross(da, db);
    if (!(std::abs(det) > 1e-12)) return out;
    const Point rhs = f * -1.0;
    u = std::clamp(u + cross(rhs, db) / det, 0.0, 1.0);
    v = std::clamp(v + cross(da, rhs) / det, 0.0, 1.0);
  }
  const Point p = point_at(a.segment, u);
  if (!(length(p - point_at(b.segment, v)) < 1e-7) || !(length(p - flat) <= kRefineReach))
    return out;
  return {p, u, v, true};
}

// The unit tangent of `s` at u; `fallback` where the curve has no direction.
Point curve_tangent(const BezierSegment& s, double u, Point fallback) {
  const Point d = derivative_at(s, u);
  const double len = length(d);
  return len >= 1e-9 ? d * (1.0 / len) : fallback;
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

// The point `distance` along the contour from `from` on edge `edge`, ahead
// (forward) or behind, walking across vertices, and the direction of the
// edge it lands on. A contour shorter than the walk ends where it ran out.
struct ContourStep {
  Point at;
  Point dir;
};

ContourStep walk_contour(const Polyline& contour, std::size_t edge, Point from, double distance,
                         bool forward) {
  const std::size_t n = contour.size();
  auto edge_dir = [&](std::size_t k) {
    const Point d = contour[(k + 1) % n] - contour[k];
    const double len = length(d);
    return len >= 1e-12 ? d * (1.0 / len) : d;
  };
  Point cur = from;
  std::size_t k = edge;
  for (std::size_t steps = 0; steps <= n; ++steps) {
    const Point stop = forward ? contour[(k + 1) % n] : contour[k];
    const double room = length(stop - cur);
    if (distance <= room) break;
    distance -= room;
    cur = stop;
    k = forward ? (k + 1) % n : (k + n - 1) % n;
  }
  const Point dir = edge_dir(k);
  const double room = length((forward ? contour[(k + 1) % n] : contour[k]) - cur);
  const double step = std::min(distance, room);
  return {forward ? cur + dir * step : cur - dir * step, dir};
}

// Which sides of the crossing, behind and ahead along the contour, show
// white beside it.
struct WhiteSides {
  bool behind = false;
  bool ahead = false;
  bool any() const { return behind || ahead; }
};

WhiteSides white_sides(const FlatOutline& first, const FlatOutline& second,
                       const Polyline& contour, std::size_t edge, Point hit) {
  WhiteSides out;
  if (contour.size() < 2 || edge >= contour.size()) return out;
  for (const bool forward : {false, true}) {
    const ContourStep s = walk_contour(contour, edge, hit, kProbeReach, forward);
    const Point n = Point{-s.dir.y, s.dir.x} * kProbeOffset;
    const bool white =
        !inside_union(s.at + n, first, second) || !inside_union(s.at - n, first, second);
    (forward ? out.ahead : out.behind) = white;
  }
  return out;
}

// The edge and edge parameter whose direction the crossing is seen along: a
// crossing at a vertex with white on one side only takes the edge on that
// side, the other one running into ink.
std::pair<std::size_t, double> seen_edge(const Polyline& contour, const WindowSegment& e,
                                         double t, WhiteSides sides) {
  const std::size_t n = contour.size();
  constexpr double kAtVertex = 1e-9;
  if (t <= kAtVertex && sides.behind && !sides.ahead) return {(e.edge + n - 1) % n, 1.0};
  if (t >= 1.0 - kAtVertex && sides.ahead && !sides.behind) return {(e.edge + 1) % n, 0.0};
  return {e.edge, t};
}

}  // namespace

bool probe_blend(const FlatOutline& first, const FlatOutline& second, const Polyline& contour,
                 std::size_t edge, Point hit) {
  return white_sides(first, second, contour, edge, hit).any();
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
        const Point flat = a.start + ta * s;
        side1.push_back({flat, a.polyline, length(flat - a.start) + arcs1[a.polyline].at[a.edge]});
        side2.push_back({flat, b.polyline, length(flat - b.start) + arcs2[b.polyline].at[b.edge]});
        const Polyline& pa = f1.polylines[a.polyline];
        const Polyline& pb = f2.polylines[b.polyline];
        const WhiteSides wa = white_sides(f1, f2, pa, a.edge, flat);
        if (!wa.any()) continue;
        const WhiteSides wb = white_sides(f1, f2, pb, b.edge, flat);
        if (!wb.any()) continue;
        const auto [ea, sa] = seen_edge(pa, a, s, wa);
        const auto [eb, rb] = seen_edge(pb, b, r, wb);
        const SegmentOrigin& oa = f1.origins[a.polyline][ea];
        const SegmentOrigin& ob = f2.origins[b.polyline][eb];
        const TrueCrossing t = refine_crossing(oa, oa.t0 + sa * (oa.t1 - oa.t0), ob,
                                               ob.t0 + rb * (ob.t1 - ob.t0), flat);
        const Point p = t.point;
        const Point chord1 = segment_tangent(f1, a.polyline, ea, sa);
        const Point chord2 = segment_tangent(f2, b.polyline, eb, rb);
        const Point u1 = t.refined ? curve_tangent(oa.segment, t.u, chord1) : chord1;
        const Point u2 = t.refined ? curve_tangent(ob.segment, t.v, chord2) : chord2;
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
