#include "control/links/join_measure.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "control/links/join_verdicts.h"
#include "core/geom/path.h"

namespace tv {
namespace {

constexpr double kParallel = 1e-12;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kProbeOffset = 0.75;
// How far along each contour from a crossing the probes look, whatever the
// flattening: a notch of 30° opens wider than the offset by then.
constexpr double kProbeReach = 1.5;
// How much less than the sides' angle the white may open a probe's offset
// from the crossing before it is the white that is judged.
constexpr double kNarrowing = 5.0;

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

// The edges of a contour that came from one source segment, first..last,
// running on past point 0 where the segment does.
struct SegmentRun {
  std::size_t first = 0;
  std::size_t last = 0;
};

SegmentRun run_of(const std::vector<SegmentOrigin>& origins, std::size_t edge) {
  const std::size_t n = origins.size();
  const BezierSegment& s = origins[edge].segment;
  SegmentRun r{edge, edge};
  for (std::size_t k = 1; k < n && origins[r.first].t0 > 0.0 &&
                          origins[(r.first + n - 1) % n].segment == s;
       ++k)
    r.first = (r.first + n - 1) % n;
  for (std::size_t k = 1; k < n && origins[r.last].t1 < 1.0 &&
                          origins[(r.last + 1) % n].segment == s;
       ++k)
    r.last = (r.last + 1) % n;
  return r;
}

SegmentRun run_before(const std::vector<SegmentOrigin>& origins, const SegmentRun& r) {
  return run_of(origins, (r.first + origins.size() - 1) % origins.size());
}

SegmentRun run_after(const std::vector<SegmentOrigin>& origins, const SegmentRun& r) {
  return run_of(origins, (r.last + 1) % origins.size());
}

// One contour of a flattened outline with the source of its edges.
struct Contour {
  const Polyline& points;
  const std::vector<SegmentOrigin>& origins;

  Point edge_start(std::size_t k) const { return points[k]; }
  Point edge_end(std::size_t k) const { return points[(k + 1) % points.size()]; }
  const BezierSegment& segment(const SegmentRun& r) const { return origins[r.first].segment; }

  // The source parameter of the run's point nearest to `p`, as the
  // flattened edges place it.
  double nearest_parameter(const SegmentRun& r, Point p) const {
    double best = std::numeric_limits<double>::max(), u = 0.0;
    for (std::size_t k = r.first;; k = (k + 1) % points.size()) {
      const Point a = edge_start(k), d = edge_end(k) - a;
      const double len2 = dot(d, d);
      const double t = len2 < 1e-12 ? 0.0 : std::clamp(dot(p - a, d) / len2, 0.0, 1.0);
      const Point off = a + d * t - p;
      const double dist = dot(off, off);
      if (dist < best) {
        best = dist;
        u = origins[k].t0 + t * (origins[k].t1 - origins[k].t0);
      }
      if (k == r.last) break;
    }
    return u;
  }

  // The unit tangent of the run's segment at u; where the curve has no
  // direction there, that of the nearest edge's chord.
  Point tangent(const SegmentRun& r, double u) const {
    const Point d = derivative_at(segment(r), u);
    if (length(d) >= 1e-9) return d * (1.0 / length(d));
    const std::size_t k = u < 0.5 ? r.first : r.last;
    const Point c = edge_end(k) - edge_start(k);
    return length(c) >= 1e-12 ? c * (1.0 / length(c)) : c;
  }
};

// A crossing of the two source curves: the segments (as runs of edges)
// and their parameters there.
struct TrueCrossing {
  Point point;
  SegmentRun run1, run2;
  double u = 0.0;  // parameter on the first curve
  double v = 0.0;  // on the second
};

// Newton steps from u and v towards a common point of the two segments,
// within them.
bool settle(const BezierSegment& a, double& u, const BezierSegment& b, double& v) {
  for (int i = 0; i < 40; ++i) {
    const Point f = point_at(a, u) - point_at(b, v);
    if (dot(f, f) < 1e-20) return true;
    const Point da = derivative_at(a, u);
    const Point db = derivative_at(b, v) * -1.0;
    const double det = cross(da, db);
    if (!(std::abs(det) > 1e-12)) {
      // A curve without direction here (a control point on its end):
      // step inwards and try again.
      u += (0.5 - u) * 0.01;
      v += (0.5 - v) * 0.01;
      continue;
    }
    const Point rhs = f * -1.0;
    u = std::clamp(u + cross(rhs, db) / det, 0.0, 1.0);
    v = std::clamp(v + cross(da, rhs) / det, 0.0, 1.0);
  }
  return length(point_at(a, u) - point_at(b, v)) < 1e-7;
}

// Every crossing of two segments: the parts whose control boxes meet are
// halved until they are small, then settled. A start from a nearby point
// alone may settle on another crossing of the same two curves. `budget`
// bounds the halving where the two run along each other.
void segment_crossings(const BezierSegment& a, double a0, double a1, const BezierSegment& b,
                       double b0, double b1, int& budget, std::vector<std::pair<double, double>>& out) {
  if (--budget < 0) return;
  auto hull = [](const BezierSegment& s) {
    Box box = point_box(s.pts[0]);
    for (std::size_t i = 1; i <= s.order(); ++i) box = include(box, s.pts[i]);
    return box;
  };
  const Box ha = hull(subsegment(a, a0, a1)), hb = hull(subsegment(b, b0, b1));
  if (ha.x0 > hb.x1 || hb.x0 > ha.x1 || ha.y0 > hb.y1 || hb.y0 > ha.y1) return;
  constexpr double kSmall = 0.05;
  const bool small_a = std::max(ha.x1 - ha.x0, ha.y1 - ha.y0) < kSmall;
  const bool small_b = std::max(hb.x1 - hb.x0, hb.y1 - hb.y0) < kSmall;
  if (small_a && small_b) {
    double u = (a0 + a1) / 2, v = (b0 + b1) / 2;
    if (!settle(a, u, b, v)) return;
    const Point p = point_at(a, u);
    for (const auto& [ou, ov] : out)
      if (length(point_at(a, ou) - p) < 1e-6) return;
    out.emplace_back(u, v);
    return;
  }
  const double am = (a0 + a1) / 2, bm = (b0 + b1) / 2;
  for (const auto& [x0, x1] : {std::pair{a0, small_a ? a1 : am}, std::pair{small_a ? a1 : am, a1}}) {
    if (!(x1 > x0)) continue;
    for (const auto& [y0, y1] : {std::pair{b0, small_b ? b1 : bm}, std::pair{small_b ? b1 : bm, b1}})
      if (y1 > y0) segment_crossings(a, x0, x1, b, y0, y1, budget, out);
  }
}

// Where the two source curves really cross near the crossing `flat` of
// their flattened edges, tried on the crossed edges' segments and on the
// segments either side of them, since a flattened crossing near a node may
// belong to the next segment. The settled crossing nearest to `flat` within
// `reach` wins; none when no pair of segments settles there.
std::optional<TrueCrossing> true_crossing(const Contour& c1, std::size_t edge1, const Contour& c2,
                                          std::size_t edge2, Point flat, double reach) {
  const SegmentRun r1 = run_of(c1.origins, edge1);
  const SegmentRun r2 = run_of(c2.origins, edge2);
  const SegmentRun runs1[] = {r1, run_before(c1.origins, r1), run_after(c1.origins, r1)};
  const SegmentRun runs2[] = {r2, run_before(c2.origins, r2), run_after(c2.origins, r2)};
  double starts1[3], starts2[3];
  for (int i = 0; i < 3; ++i) {
    starts1[i] = c1.nearest_parameter(runs1[i], flat);
    starts2[i] = c2.nearest_parameter(runs2[i], flat);
  }
  std::optional<TrueCrossing> best;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const SegmentRun& a = runs1[i];
      const SegmentRun& b = runs2[j];
      double u = starts1[i];
      double v = starts2[j];
      if (!settle(c1.segment(a), u, c2.segment(b), v)) {
        u = v = 0.5;
        if (!settle(c1.segment(a), u, c2.segment(b), v)) continue;
      }
      const Point p = point_at(c1.segment(a), u);
      if (!(length(p - flat) <= reach)) continue;
      if (!best || length(p - flat) < length(best->point - flat))
        best = TrueCrossing{p, a, b, u, v};
    }
  if (best) return best;
  // The starts settled elsewhere or nowhere: the crossings of each pair of
  // segments, found whole.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const SegmentRun& a = runs1[i];
      const SegmentRun& b = runs2[j];
      std::vector<std::pair<double, double>> found;
      int budget = 4096;
      segment_crossings(c1.segment(a), 0.0, 1.0, c2.segment(b), 0.0, 1.0, budget, found);
      for (const auto& [u, v] : found) {
        const Point p = point_at(c1.segment(a), u);
        if (!(length(p - flat) <= reach)) continue;
        if (!best || length(p - flat) < length(best->point - flat))
          best = TrueCrossing{p, a, b, u, v};
      }
    }
  return best;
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
  std::size_t edge = 0;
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
  return {forward ? cur + dir * step : cur - dir * step, dir, k};
}

// The white round `at` on circles up to `reach`, read from the source
// curves, not their flattening (which strays half a unit): the parts of a
// curve near `at` cut into pieces of a twentieth of a unit, the rest kept
// as chords, which cross the rows near `at` on the same side and as often
// as the curves do. `ink` is the white probes' test; `opening` gives none when the circle is all ink, else
// the angle between the sides of its widest white arc (w degrees read as
// min(w, 180 − w)).
class Surroundings {
 public:
  Surroundings(const OutlinePath& first, const OutlinePath& second, Point at, double reach)
      : at_(at), near_{at.x - reach, at.y - reach, at.x + reach, at.y + reach} {
    for (const BezierSegment& s : path_segments(first)) cut(s, 0.0, 1.0, first_);
    for (const BezierSegment& s : path_segments(second)) cut(s, 0.0, 1.0, second_);
  }

  // In the ink of either letter, for a point within `reach` of `at`.
  bool ink(Point p) const { return winding_number(p, first_) != 0 || winding_number(p, second_) != 0; }

  std::optional<double> opening(double radius) const {
    constexpr int kSamples = 360;
    bool white[kSamples];
    int whites = 0;
    for (int n = 0; n < kSamples; ++n) {
      const double t = 2 * M_PI * n / kSamples;
      white[n] = !ink(at_ + Point{std::cos(t), std::sin(t)} * radius);
      whites += white[n];
    }
    if (whites == 0) return std::nullopt;
    if (whites == kSamples) return 0.0;
    int from = 0;
    while (white[from]) ++from;
    double best = 0;
    int run = 0;
    for (int n = 1; n <= kSamples; ++n) {
      if (white[(from + n) % kSamples]) {
        ++run;
        continue;
      }
      if (run > 0) {
        const double w = run * 360.0 / kSamples;
        const double folded = w <= 180 ? w : w - 180;
        best = std::max(best, std::min(folded, 180 - folded));
      }
      run = 0;
    }
    return best;
  }

 private:
  using Edges = std::vector<std::pair<Point, Point>>;

  void cut(const BezierSegment& s, double t0, double t1, Edges& out) const {
    constexpr double kPiece = 0.05;
    const BezierSegment part = subsegment(s, t0, t1);
    Box hull = point_box(part.pts[0]);
    for (std::size_t i = 1; i <= part.order(); ++i) hull = include(hull, part.pts[i]);
    const bool near = hull.x1 >= near_.x0 && hull.x0 <= near_.x1 && hull.y1 >= near_.y0 &&
                      hull.y0 <= near_.y1;
    const bool small = std::max(hull.x1 - hull.x0, hull.y1 - hull.y0) < kPiece;
    if (!near || small || s.kind == SegmentKind::Line || t1 - t0 < 1e-9) {
      out.emplace_back(part.start(), part.end());
      return;
    }
    const double mid = (t0 + t1) / 2;
    cut(s, t0, mid, out);
    cut(s, mid, t1, out);
  }

  Point at_;
  Box near_;
  Edges first_, second_;
};

// Whether the contour shows white beside it a fixed distance behind the
// crossing and ahead of it, probed against the flattened outlines.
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

// How far from a crossing the probes may lie: their reach along the
// contour and their offset from it.
constexpr double kProbeSight = kProbeReach + kProbeOffset + 0.1;

// The place a step along the flattened contour stands for on the source
// curve, and the curve's direction there: the probes stand off the curve,
// not off a chord that strays up to the flattening's tolerance from it,
// which would fill a narrow notch. A line's place is its own.
ContourStep on_curve(const Contour& c, ContourStep s) {
  const SegmentOrigin& o = c.origins[s.edge];
  if (o.segment.kind == SegmentKind::Line) return s;
  const Point a = c.edge_start(s.edge), d = c.edge_end(s.edge) - a;
  const double len2 = dot(d, d);
  const double f = len2 < 1e-24 ? 0.0 : std::clamp(dot(s.at - a, d) / len2, 0.0, 1.0);
  const double u = o.t0 + f * (o.t1 - o.t0);
  const Point tangent = derivative_at(o.segment, u);
  const double len = length(tangent);
  return {point_at(o.segment, u), len >= 1e-9 ? tangent * (1.0 / len) : s.dir, s.edge};
}

// The same as white_sides, the probes standing off the source curves and
// tested against them (`round`, made about the crossing).
WhiteSides white_sides(const Surroundings& round, const Contour& c, std::size_t edge, Point hit) {
  WhiteSides out;
  if (c.points.size() < 2 || edge >= c.points.size()) return out;
  for (const bool forward : {false, true}) {
    const ContourStep s = on_curve(c, walk_contour(c.points, edge, hit, kProbeReach, forward));
    const Point n = Point{-s.dir.y, s.dir.x} * kProbeOffset;
    (forward ? out.ahead : out.behind) = !round.ink(s.at + n) || !round.ink(s.at - n);
  }
  return out;
}

// A white probe beside one of the four ways the contours leave a
// crossing (0 and 1: the first contour behind and ahead, 2 and 3: the
// second's), on its counter-clockwise side or its clockwise one.
struct WhiteSpot {
  int branch = 0;
  bool counter_clockwise = false;
};

// The white probes of a contour round the point `at` of its edge `edge`,
// behind and ahead, on either side, standing off the source curves and
// tested against them; `base` numbers its two branches.
void white_spots(const Surroundings& round, const Contour& c, std::size_t edge, Point at, int base,
                 std::vector<WhiteSpot>& out) {
  for (const bool forward : {false, true}) {
    const ContourStep s = on_curve(c, walk_contour(c.points, edge, at, kProbeReach, forward));
    const Point n = Point{-s.dir.y, s.dir.x} * kProbeOffset;
    // Left of the edge is counter-clockwise of the way the contour leaves
    // when it leaves ahead, clockwise when it leaves behind.
    if (!round.ink(s.at + n)) out.push_back({base + forward, forward});
    if (!round.ink(s.at - n)) out.push_back({base + forward, !forward});
  }
}

// The flattened edge of the run that holds source parameter u, and the
// point of that edge nearest to `p`.
std::pair<std::size_t, Point> flat_place(const Contour& c, const SegmentRun& r, double u, Point p) {
  std::size_t k = r.first;
  while (k != r.last && !(u <= c.origins[k].t1)) k = (k + 1) % c.points.size();
  return {k, nearest_on_edge(p, c.edge_start(k), c.edge_end(k))};
}

// The way a contour leaves its crossing (parameter u of the run's segment)
// ahead or behind, right at the crossing: at a node, the next segment's.
Point leaving_direction(const Contour& c, const SegmentRun& run, double u, bool forward) {
  constexpr double kAtNode = 1e-9;
  if (forward)
    return u >= 1.0 - kAtNode ? c.tangent(run_after(c.origins, run), 0.0) : c.tangent(run, u);
  return (u <= kAtNode ? c.tangent(run_before(c.origins, run), 1.0) : c.tangent(run, u)) * -1.0;
}

// Inside `ink`, or on its outline: a side running along the other letter's
// straight edge is buried in it, though the winding reads 0 there.
bool in_or_on(Point p, const FlatOutline& ink) {
  constexpr double kOnEdge = 1e-3;
  if (winding_number(p, ink.polylines) != 0) return true;
  for (const Polyline& pl : ink.polylines)
    for (std::size_t k = 0; k < pl.size(); ++k)
      if (length(nearest_on_edge(p, pl[k], pl[(k + 1) % pl.size()]) - p) <= kOnEdge) return true;
  return false;
}

// The side a contour leaves its crossing `at` along, as a reviewer sees
// it. A corner node within a quarter of a unit of the crossing is a hair:
// the side is then the one beyond it, seen from the crossing a unit on, as
// the white between them opens there. When that side runs into the other
// letter (`other`), the silhouette leaves this contour at the corner for
// the other letter's side going the same way: `handed_over`, `dir` being
// the way it went.
struct Side {
  Point dir;
  bool handed_over = false;
};

Side side_direction(const FlatOutline& other, const Contour& c, SegmentRun run, double u,
                    bool forward, Point at) {
  constexpr double kCornerReach = 0.25;
  constexpr double kCornerTurn = 0.9962;  // cos 5°: a node turning more is a corner
  constexpr double kBeyond = 0.5;         // where a side beyond a corner is tested for ink
  constexpr double kSeenFrom = 1.0;
  Side side{leaving_direction(c, run, u, forward)};
  for (std::size_t step = 0; step < c.points.size(); ++step) {
    const BezierSegment& s = c.segment(run);
    const Point node = forward ? s.end() : s.start();
    if (length(node - at) > kCornerReach) break;
    const SegmentRun next = forward ? run_after(c.origins, run) : run_before(c.origins, run);
    const Point in = forward ? c.tangent(run, 1.0) : c.tangent(run, 0.0) * -1.0;
    const Point out = forward ? c.tangent(next, 0.0) : c.tangent(next, 1.0) * -1.0;
    if (dot(in, out) < kCornerTurn) {
      if (in_or_on(node + out * kBeyond, other)) {
        side = {out, true};
        break;
      }
      const Point seen = node + out * kSeenFrom - at;
      side.dir = seen * (1.0 / length(seen));
    }
    run = next;
  }
  return side;
}

double bearing(Point d) { return std::atan2(d.y, d.x); }

// The angle of the white at a crossing: a white probe lies beside one of
// the four ways the contours leave it, and the next way round on that side
// bounds its white; the angle is taken between the two sides as the
// reviewer sees them (`sides`), never along a side buried in the other
// letter. The largest over the probes; none without a white probe.
std::optional<double> visible_angle(const Point (&leaving)[4], const Point (&sides)[4],
                                    const std::vector<WhiteSpot>& spots) {
  if (spots.empty()) return std::nullopt;
  int order[4] = {0, 1, 2, 3};
  std::sort(std::begin(order), std::end(order),
            [&](int a, int b) { return bearing(leaving[a]) < bearing(leaving[b]); });
  int place[4] = {};
  for (int i = 0; i < 4; ++i) place[order[i]] = i;
  double best = 0.0;
  for (const WhiteSpot& w : spots) {
    const int other = order[(place[w.branch] + (w.counter_clockwise ? 1 : 3)) % 4];
    const double c = std::abs(dot(sides[w.branch], sides[other]));
    best = std::max(best, std::acos(std::min(c, 1.0)) * kDegreesPerRadian);
  }
  return best;
}

// How far from its flattened crossing a true crossing may lie: the
// flattening strays up to its tolerance from each curve, which moves a
// crossing the more the flatter the two cross.
double settle_reach(Point ta, Point tb) {
  const double sine = std::abs(cross(ta, tb)) / (length(ta) * length(tb));
  const double cosine = std::abs(dot(ta, tb)) / (length(ta) * length(tb));
  // Both chords may stray, each to its side: the crossing of two lines
  // moved by t each lies up to t·√(2 + 2·cos)/sin from theirs.
  return kCrossingTolerance +
         kCrossingTolerance * std::sqrt(2 + 2 * cosine) / std::max(sine, 0.15);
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
        const Contour ca{f1.polylines[a.polyline], f1.origins[a.polyline]};
        const Contour cb{f2.polylines[b.polyline], f2.origins[b.polyline]};
        // White beside both contours near the flattened crossing, seen on
        // the flattening or on the curves: the chords may fill a narrow
        // notch, and a crossing the flattening moves may find the curves'
        // ink about it. Which, the true crossing's probes decide below.
        if (!white_sides(f1, f2, ca.points, a.edge, flat).any() ||
            !white_sides(f1, f2, cb.points, b.edge, flat).any()) {
          const Surroundings near_flat(first, second, flat, kProbeSight);
          if (!white_sides(near_flat, ca, a.edge, flat).any()) continue;
          if (!white_sides(near_flat, cb, b.edge, flat).any()) continue;
        }
        // A crossing of the flattened edges that the curves do not make
        // (they pass each other within the flattening's tolerance) is none.
        const std::optional<TrueCrossing> t =
            true_crossing(ca, a.edge, cb, b.edge, flat, settle_reach(ta, tb));
        if (!t) continue;
        const Point p = t->point;
        // The white round the true crossing, probed from the flattened
        // edges that hold it.
        const auto [edge1, at1] = flat_place(ca, t->run1, t->u, p);
        const auto [edge2, at2] = flat_place(cb, t->run2, t->v, p);
        const Surroundings round(first, second, p, kProbeSight);
        std::vector<WhiteSpot> spots;
        white_spots(round, ca, edge1, at1, 0, spots);
        white_spots(round, cb, edge2, at2, 2, spots);
        // The four ways the contours leave the crossing: first's behind
        // and ahead, then second's.
        Point leaving[4];
        Side sides[4];
        for (int k = 0; k < 4; ++k) {
          const bool on_first = k < 2, forward = k % 2 == 1;
          const Contour& c = on_first ? ca : cb;
          const SegmentRun& run = on_first ? t->run1 : t->run2;
          const double u = on_first ? t->u : t->v;
          leaving[k] = leaving_direction(c, run, u, forward);
          sides[k] = side_direction(on_first ? f2 : f1, c, run, u, forward, p);
        }
        Point seen_sides[4];
        for (int k = 0; k < 4; ++k) {
          seen_sides[k] = sides[k].dir;
          if (!sides[k].handed_over) continue;
          // The other letter's side that goes the way this one went.
          const int o = k < 2 ? 2 : 0;
          const Point went = sides[k].dir;
          const int pick = dot(leaving[o], went) >= dot(leaving[o + 1], went) ? o : o + 1;
          seen_sides[k] = sides[pick].handed_over ? leaving[pick] : sides[pick].dir;
        }
        const std::optional<double> seen = visible_angle(leaving, seen_sides, spots);
        if (!seen) continue;
        double angle = *seen;
        // A steep crossing is judged by the white a reviewer sees there: a
        // crevice that closes within the probes' reach holds no hit, as one
        // narrower than the probes does, and one that narrows fast is
        // judged where the probes find it, from their offset to their reach.
        if (angle >= kSuspectAngle) {
          const std::optional<double> far = round.opening(kProbeReach);
          const std::optional<double> near = round.opening(kProbeOffset);
          if (!far || !near) continue;
          const double wide = std::min(*far, *near);
          if (wide < angle - kNarrowing) angle = wide;
        }
        // Crossings within a unit show as one ring: the steeper one's, so
        // that a notch found after a shallow crossing beside it is not
        // shown at the shallow one's place and angle.
        const auto merged = std::find_if(m.hits.begin(), m.hits.end(), [&](const JoinHit& h) {
          return std::hypot(h.x - p.x, h.y - p.y) <= kHitMergeRadius;
        });
        if (merged == m.hits.end())
          m.hits.push_back({p.x, p.y, angle});
        else if (angle > merged->angle)
          *merged = {p.x, p.y, angle};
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
