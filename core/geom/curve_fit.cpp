#include "core/geom/curve_fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/message.h"
#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/geom/traced_flatten.h"

namespace tv {
namespace {

constexpr double tiny = 1e-9;
// How far a curve may lean away from the first edge at a corner when the
// corner's direction is left to the fit: the polygon's facets tilt that
// edge by a few degrees, but a wider lean would bend the corner itself.
const double corner_lean = std::cos(6.0 * 3.14159265358979323846 / 180.0);

// Plain square root: hypot's care for overflow costs a third of a fit.
inline double norm(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

struct Budget {
  std::uint64_t left = 0;
  std::uint64_t spent = 0;

  bool exhausted() const { return left == 0; }

  bool spend(std::size_t n) {
    if (n > left) {
      left = 0;
      return false;
    }
    left -= n;
    spent += n;
    return true;
  }
};

Point unit(Point v) {
  const double l = norm(v);
  return l < tiny ? Point{} : v * (1.0 / l);
}

// An edge of a stretch as the measure of every trial on it uses it.
struct Edge {
  Point a, ab;
  double inverse = 0.0;  // of the squared length; 0 for an empty edge

  Edge(Point from, Point to) : a(from), ab(to - from) {
    const double l2 = dot(ab, ab);
    inverse = l2 > 0.0 ? 1.0 / l2 : 0.0;
  }
  double squared_distance(Point p) const {
    const double t = std::clamp(dot(p - a, ab) * inverse, 0.0, 1.0);
    const Point off = p - (a + ab * t);
    return dot(off, off);
  }
};

double distance_to_edge(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double l2 = dot(ab, ab);
  const double t = l2 > 0.0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return norm(p - (a + ab * t));
}

// The direction of the curve through point k of a run: halfway between the
// edges that meet there, so that the two segments meeting at k join smoothly.
Point through_tangent(Point before, Point at, Point after) {
  const Point in = unit(at - before);
  const Point out = unit(after - at);
  Point t = unit(in + out);
  if (t == Point{}) t = out == Point{} ? in : out;
  return t;
}

// The direction of the curve through point k of a run of points, judged
// from the points within `reach` on either side (the same distance both
// ways, within the run): the edges next to a point of a faceted polygon
// stray by the facets' turn, a chord across several of them does not.
Point wide_tangent(std::span<const Point> pts, std::size_t k, double reach) {
  const std::size_t n = pts.size();
  if (n < 3 || k == 0 || k + 1 >= n) return k + 1 < n ? unit(pts[k + 1] - pts[k]) : unit(pts[k] - pts[k - 1]);
  double back = 0.0, ahead = 0.0;
  std::size_t i = k, j = k;
  while (true) {
    const bool can_back = i > 0, can_ahead = j + 1 < n;
    if (!can_back || !can_ahead) break;
    if (back >= reach && ahead >= reach) break;
    if (back <= ahead) {
      back += norm(pts[i] - pts[i - 1]);
      --i;
    } else {
      ahead += norm(pts[j + 1] - pts[j]);
      ++j;
    }
  }
  // Even the two sides out, so that the chord is parallel to the curve.
  while (back > ahead && i < k && back - norm(pts[i + 1] - pts[i]) >= ahead) {
    back -= norm(pts[i + 1] - pts[i]);
    ++i;
  }
  while (ahead > back && j > k && ahead - norm(pts[j] - pts[j - 1]) >= back) {
    ahead -= norm(pts[j] - pts[j - 1]);
    --j;
  }
  const Point t = unit(pts[j] - pts[i]);
  return t == Point{} ? through_tangent(pts[k - 1], pts[k], pts[k + 1]) : t;
}

// A segment as a cubic in powers of t, for the fit's inner loops: a point
// or a derivative costs a few multiplications, with no call.
struct Powers {
  Point p0, c1, c2, c3;

  explicit Powers(const BezierSegment& s) {
    Point p[4] = {s.pts[0], s.pts[1], s.pts[2], s.pts[3]};
    if (s.kind == SegmentKind::Line) {
      p[3] = s.pts[1];
      p[1] = s.pts[0] + (s.pts[1] - s.pts[0]) * (1.0 / 3.0);
      p[2] = s.pts[0] + (s.pts[1] - s.pts[0]) * (2.0 / 3.0);
    } else if (s.kind == SegmentKind::Quad) {
      p[3] = s.pts[2];
      p[1] = s.pts[0] + (s.pts[1] - s.pts[0]) * (2.0 / 3.0);
      p[2] = s.pts[2] + (s.pts[1] - s.pts[2]) * (2.0 / 3.0);
    }
    p0 = p[0];
    c1 = (p[1] - p[0]) * 3.0;
    c2 = (p[2] - p[1] * 2.0 + p[0]) * 3.0;
    c3 = p[3] - p[2] * 3.0 + p[1] * 3.0 - p[0];
  }
  Point at(double t) const { return p0 + (c1 + (c2 + c3 * t) * t) * t; }
  Point first(double t) const { return c1 + (c2 * 2.0 + c3 * (3.0 * t)) * t; }
  Point second(double t) const { return c2 * 2.0 + c3 * (6.0 * t); }
};

// A cubic whose handle leans back from its chord spans too wide a turn: one
// such segment is hard to edit, and clean-ups that drop backward handles
// would spoil it, so the stretch is split instead.
bool too_wide(const BezierSegment& c) {
  if (c.kind != SegmentKind::Cubic) return false;
  const Point g = c.pts[3] - c.pts[0];
  const double h = norm(g);
  if (h < tiny) return true;
  const Point out = c.pts[1] - c.pts[0];
  const Point in = c.pts[3] - c.pts[2];
  const double lo = norm(out);
  const double li = norm(in);
  return (lo > tiny && dot(out, g) < -0.2 * lo * h) || (li > tiny && dot(in, g) < -0.2 * li * h);
}

// One candidate segment for a stretch of points and how far it strays:
// `split` is the stretch's interior point to cut at when it strays too far.
struct Trial {
  BezierSegment segment;
  double error = 0.0;
  std::size_t split = 0;
};

struct Fitter {
  double accuracy = 1.0;
  double straight_edge = 0.0;  // see CurveFitSettings
  double widest_turn = 4.0;    // see CurveFitSettings; above π: no limit
  // How far on either side of a point its direction is judged from.
  double reach() const { return std::max(10.0 * accuracy, 6.0); }
  CurveFitMode mode = CurveFitMode::Subdivision;
  Budget budget;
  // The parameters and edges of the stretch being fitted, kept from one
  // stretch to the next so that a fit allocates nothing.
  std::vector<double> parameters;
  std::vector<Edge> edges;
  // Where the measured curve puts each point of the stretch at its
  // parameter, less the point: the next pass's parameter steps start there.
  std::vector<Point> residuals;
  std::vector<double> at_parameter;  // their squared lengths

  // Points inside the stretch against their parameters, and the middle of
  // every edge of the stretch against the curve halfway between the
  // parameters of its ends, which catches bulges and loops between points.
  void measure(std::span<const Point> pts, std::span<const Edge> edges, std::span<const double> u,
               Trial& trial, std::span<Point> residual, std::span<double> at_parameter) const {
    const std::size_t n = pts.size();
    const Powers c(trial.segment);
    // Squared distances, compared as they are: the roots cost more than
    // the rest of the measure.
    const double near = 0.0625 * accuracy * accuracy;
    // First the distance of every point to the curve at its parameter,
    // which the distance to the curve never exceeds.
    std::size_t top = 0;
    double top_d = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const Point e0 = c.at(u[i]) - pts[i];
      residual[i] = e0;
      const double d = dot(e0, e0);
      at_parameter[i] = d;
      if (d > top_d) {
        top_d = d;
        top = i;
      }
    }
    // The distance to the curve, not to the point at the parameter: a few
    // Newton steps from the parameter find the nearest point.
    auto refined = [&](std::size_t i) {
      const double d = at_parameter[i];
      if (!(d > near)) return d;
      const Point e0 = residual[i];
      double t = u[i];
      for (int step = 0; step < 3; ++step) {
        const Point e = step == 0 ? e0 : c.at(t) - pts[i];
        const Point d1 = c.first(t);
        const Point d2 = c.second(t);
        const double den = dot(d1, d1) + dot(e, d2);
        if (std::abs(den) <= tiny) break;
        t = std::clamp(t - dot(e, d1) / den, 0.0, 1.0);
      }
      const Point e1 = c.at(t) - pts[i];
      return std::min(d, dot(e1, e1));
    };
    // The farthest point and where it lies (the first of equals): refined
    // from the point farthest at its parameter on, so that only points
    // that may still be farther are refined.
    double worst = 0.0;
    std::size_t split = n / 2;
    if (top != 0) {
      const double r = refined(top);
      if (r > 0.0) {
        worst = r;
        split = top;
      }
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
      if (i == top || !(at_parameter[i] > 0.0) || at_parameter[i] < worst) continue;
      const double r = refined(i);
      if (r > worst) {
        worst = r;
        split = i;
      } else if (r == worst && worst > 0.0 && i < split) {
        split = i;
      }
    }
    // An edge is a chord of the shape the points lie on, so its middle is
    // held to the whole accuracy (twice the inner tolerance), not half; it
    // may lie near the neighbouring edges, as the parameters only
    // approximate where along the curve each point falls.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const Point mid = c.at(0.5 * (u[i] + u[i + 1]));
      double d = 0.25 * edges[i].squared_distance(mid);
      if (d <= worst) continue;
      if (i > 0) d = std::min(d, 0.25 * edges[i - 1].squared_distance(mid));
      if (i + 2 < n) d = std::min(d, 0.25 * edges[i + 1].squared_distance(mid));
      if (d > worst) {
        worst = d;
        split = i == 0 ? 1 : i;
      }
    }
    worst = std::sqrt(worst);
    if (too_wide(trial.segment)) worst = std::numeric_limits<double>::infinity();
    if (widest_turn < 3.2 && trial.segment.kind == SegmentKind::Cubic) {
      const auto& p = trial.segment.pts;
      const Point out = p[1] - p[0], in = p[3] - p[2];
      if (norm(out) > tiny && norm(in) > tiny &&
          dot(out, in) < std::cos(widest_turn) * norm(out) * norm(in)) {
        worst = std::numeric_limits<double>::infinity();
      }
    }
    trial.error = worst;
    trial.split = std::clamp<std::size_t>(split, 1, n >= 3 ? n - 2 : 1);
  }

  // The cubic from the first to the last point leaving along t0 and
  // arriving along t1 whose handle lengths best match the points at their
  // parameters (least squares); a third of the chord when that fails.
  static BezierSegment least_squares(std::span<const Point> pts, std::span<const double> u, Point t0,
                                     Point t1) {
    const Point p0 = pts.front();
    const Point p3 = pts.back();
    double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const double t = u[i];
      const double s = 1.0 - t;
      const double b0 = s * s * s, b1 = 3.0 * s * s * t, b2 = 3.0 * s * t * t, b3 = t * t * t;
      const Point a1 = t0 * b1;
      const Point a2 = t1 * -b2;
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      const Point rest = pts[i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
      x0 += dot(a1, rest);
      x1 += dot(a2, rest);
    }
    const double chord = norm(p3 - p0);
    double left = chord / 3.0;
    double right = chord / 3.0;
    const double det = c00 * c11 - c01 * c01;
    if (std::abs(det) > 1e-12 * std::max(c00 * c11, tiny)) {
      const double l = (x0 * c11 - x1 * c01) / det;
      const double r = (c00 * x1 - c01 * x0) / det;
      // A handle that points backwards or vanishes gives a cusp; the plain
      // third of the chord is the safer guess.
      const double floor = 1e-6 * std::max(chord, tiny);
      if (std::isfinite(l) && std::isfinite(r) && l > floor && r > floor) {
        left = l;
        right = r;
      }
    }
    return BezierSegment::cubic(p0, p0 + t0 * left, p3 - t1 * right, p3);
  }

  // As above, but where `free0` (`free1`) holds, the first (second) handle
  // may point anywhere within `corner_lean` of t0 (t1): the first edge of a
  // polygon at a corner is a poor guess at the direction the curve leaves
  // in when it bends at once. The fixed fit when that fails or leans more.
  static BezierSegment least_squares(std::span<const Point> pts, std::span<const double> u, Point t0, Point t1,
                                     bool free0, bool free1) {
    if (!free0 && !free1) return least_squares(pts, u, t0, t1);
    // The size of the system known when compiled: its loops unroll.
    if (free0 && free1) return least_squares_free<true, true>(pts, u, t0, t1);
    if (free0) return least_squares_free<true, false>(pts, u, t0, t1);
    return least_squares_free<false, true>(pts, u, t0, t1);
  }

  template <bool free0, bool free1>
  static BezierSegment least_squares_free(std::span<const Point> pts, std::span<const double> u, Point t0,
                                          Point t1) {
    const Point p0 = pts.front();
    const Point p3 = pts.back();
    // The unknowns: the first handle's end (x, y) or its length along t0,
    // then the second's (x, y) or its length back along t1.
    constexpr std::size_t k0 = free0 ? 2 : 1;
    constexpr std::size_t k = k0 + (free1 ? 2 : 1);
    double m[4][5] = {};
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const double t = u[i];
      const double s = 1.0 - t;
      const double b0 = s * s * s, b1 = 3.0 * s * s * t, b2 = 3.0 * s * t * t, b3 = t * t * t;
      Point col[4];
      Point rest = pts[i] - (p0 * b0 + p3 * b3);
      if (free0) {
        col[0] = {b1, 0.0};
        col[1] = {0.0, b1};
      } else {
        col[0] = t0 * b1;
        rest = rest - p0 * b1;
      }
      if (free1) {
        col[k0] = {b2, 0.0};
        col[k0 + 1] = {0.0, b2};
      } else {
        col[k0] = t1 * -b2;
        rest = rest - p3 * b2;
      }
      // The normal matrix is symmetric: its lower half is copied below.
      for (std::size_t r = 0; r < k; ++r) {
        for (std::size_t c = r; c < k; ++c) m[r][c] += dot(col[r], col[c]);
        m[r][k] += dot(col[r], rest);
      }
    }
    for (std::size_t r = 1; r < k; ++r) {
      for (std::size_t c = 0; c < r; ++c) m[r][c] = m[c][r];
    }
    // Gaussian elimination with partial pivoting.
    double largest = 0.0;
    for (std::size_t r = 0; r < k; ++r) largest = std::max(largest, std::abs(m[r][r]));
    for (std::size_t c = 0; c < k; ++c) {
      std::size_t pivot = c;
      for (std::size_t r = c + 1; r < k; ++r) {
        if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
      }
      if (!(std::abs(m[pivot][c]) > 1e-12 * std::max(largest, tiny))) return least_squares(pts, u, t0, t1);
      if (pivot != c) std::swap(m[pivot], m[c]);
      for (std::size_t r = c + 1; r < k; ++r) {
        const double f = m[r][c] / m[c][c];
        for (std::size_t j = c; j <= k; ++j) m[r][j] -= f * m[c][j];
      }
    }
    double x[4] = {};
    for (std::size_t r = k; r-- > 0;) {
      double v = m[r][k];
      for (std::size_t j = r + 1; j < k; ++j) v -= m[r][j] * x[j];
      x[r] = v / m[r][r];
      if (!std::isfinite(x[r])) return least_squares(pts, u, t0, t1);
    }
    const Point h0 = free0 ? Point{x[0], x[1]} : p0 + t0 * x[0];
    const Point h1 = free1 ? Point{x[k0], x[k0 + 1]} : p3 - t1 * x[k0];
    const Point out = h0 - p0, in = p3 - h1;
    // A handle that vanishes, points backwards or leans too far: the
    // fixed directions are the safer guess.
    const double floor = 1e-6 * std::max(norm(p3 - p0), tiny);
    const double lo = norm(out), li = norm(in);
    if (lo <= floor || li <= floor || dot(out, t0) < corner_lean * lo || dot(in, t1) < corner_lean * li) {
      return least_squares(pts, u, t0, t1);
    }
    return BezierSegment::cubic(p0, h0, h1, p3);
  }

  // Fits one stretch; none when the budget is spent. `straight_ends`: both
  // ends are corners, so a straight line may stand for a straight stretch.
  // `free0`, `free1`: that end's direction is the fit's to choose, within
  // `corner_lean`.
  // The fits of the run being fitted, by stretch, directions and flags:
  // joining neighbours asks again for a stretch that was cut because it did
  // not fit. A fit given again costs the budget it cost the first time.
  struct Asked {
    const Point* first;
    std::size_t n;
    std::uint64_t t[4];
    unsigned flags;
    bool operator==(const Asked&) const = default;
  };
  struct AskedHash {
    std::size_t operator()(const Asked& a) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(a.first) * 0x9e3779b97f4a7c15u ^ a.n ^ a.flags;
      for (std::uint64_t v : a.t) h = (h ^ v) * 0xbf58476d1ce4e5b9u;
      return static_cast<std::size_t>(h ^ (h >> 31));
    }
  };
  struct Answer {
    Trial trial;
    std::uint64_t spent;
  };
  std::unordered_map<Asked, Answer, AskedHash> answered;

  std::optional<Trial> fit(std::span<const Point> pts, Point t0, Point t1, bool straight_ends, bool free0 = false,
                           bool free1 = false) {
    const Asked asked{pts.data(),
                      pts.size(),
                      {std::bit_cast<std::uint64_t>(t0.x), std::bit_cast<std::uint64_t>(t0.y),
                       std::bit_cast<std::uint64_t>(t1.x), std::bit_cast<std::uint64_t>(t1.y)},
                      (straight_ends ? 1u : 0u) | (free0 ? 2u : 0u) | (free1 ? 4u : 0u)};
    if (const auto it = answered.find(asked); it != answered.end()) {
      if (!budget.spend(it->second.spent)) return std::nullopt;
      return it->second.trial;
    }
    const std::uint64_t before = budget.spent;
    std::optional<Trial> made = fit_afresh(pts, t0, t1, straight_ends, free0, free1);
    if (made) answered.emplace(asked, Answer{*made, budget.spent - before});
    return made;
  }

  std::optional<Trial> fit_afresh(std::span<const Point> pts, Point t0, Point t1, bool straight_ends, bool free0,
                                  bool free1) {
    const std::size_t n = pts.size();
    if (!budget.spend(n)) return std::nullopt;
    const Point a = pts.front();
    const Point b = pts.back();
    if (straight_ends && norm(b - a) >= tiny) {
      double off = 0.0;
      std::size_t at = n / 2;
      for (std::size_t i = 1; i + 1 < n; ++i) {
        const double d = distance_to_edge(pts[i], a, b);
        if (d > off) {
          off = d;
          at = i;
        }
      }
      if (off <= accuracy) return Trial{BezierSegment::line(a, b), off, std::max<std::size_t>(at, 1)};
    }
    if (n == 2) {
      // Two points: a cubic keeps the joints smooth when it stays close to
      // the edge; otherwise the edge itself, which cannot stray.
      const double chord = norm(b - a);
      Trial t{BezierSegment::cubic(a, a + t0 * (chord / 3.0), b - t1 * (chord / 3.0), b), 0.0, 1};
      for (double s : {0.25, 0.5, 0.75}) {
        t.error = std::max(t.error, distance_to_edge(point_at(t.segment, s), a, b));
      }
      if (t.error > 4.0 * accuracy || too_wide(t.segment)) t = Trial{BezierSegment::line(a, b), 0.0, 1};
      return t;
    }
    // Chord-length parameters, then Newton steps that move each parameter
    // to the point of the curve nearest its point.
    std::vector<double>& u = parameters;
    u.assign(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) u[i] = u[i - 1] + norm(pts[i] - pts[i - 1]);
    edges.clear();
    for (std::size_t i = 0; i + 1 < n; ++i) edges.emplace_back(pts[i], pts[i + 1]);
    const double total = u.back();
    for (std::size_t i = 1; i < n; ++i) u[i] = total > tiny ? u[i] / total : double(i) / double(n - 1);
    u.back() = 1.0;

    if (!budget.spend(2 * n)) return std::nullopt;
    residuals.resize(n);
    at_parameter.resize(n);
    Trial best{least_squares(pts, u, t0, t1, free0, free1), 0.0, 1};
    measure(pts, edges, u, best, residuals, at_parameter);
    const bool optimising = mode == CurveFitMode::Optimising;
    const int passes = optimising ? 16 : 12;
    // Subdivision refines only a near miss; optimising always tries.
    if (!optimising && best.error > 40.0 * accuracy) return best;
    Trial current = best;
    // Refined past the accuracy: a fit that only just meets it strays by the
    // whole accuracy between the checked points.
    for (int pass = 0; pass < passes && best.error > 0.5 * accuracy; ++pass) {
      if (!budget.spend(3 * n)) return std::nullopt;
      const Powers c(current.segment);
      for (std::size_t i = 1; i + 1 < n; ++i) {
        const Point d = residuals[i];  // c.at(u[i]) − pts[i], from its measure
        const Point d1 = c.first(u[i]);
        const Point d2 = c.second(u[i]);
        const double den = dot(d1, d1) + dot(d, d2);
        if (std::abs(den) > tiny) u[i] = std::clamp(u[i] - dot(d, d1) / den, 0.0, 1.0);
      }
      const double before = current.error;
      current = Trial{least_squares(pts, u, t0, t1, free0, free1), 0.0, 1};
      measure(pts, edges, u, current, residuals, at_parameter);
      if (current.error < best.error) best = current;
      if (current.error > before * 1.5) break;  // diverging
      // Settled within the accuracy: further passes gain next to nothing.
      if (current.error > before * 0.98 && best.error <= accuracy) break;
      // Still four times the accuracy after four passes: the stretch is cut
      // (or kept apart from its neighbour) anyway, and more passes only cost.
      if (pass >= 3 && best.error > 4.0 * accuracy) break;
    }
    return best;
  }

  // A stretch of a run: its first and last point, the tangents there and
  // whether they are corners.
  struct Stretch {
    std::size_t a, b;
    Point ta, tb;
    bool ca, cb;
  };

  // The pieces done[first, last) cut again evenly by length into the
  // fewest, from `fewest` up to `most` (below their number when 0), that
  // all fit.
  bool even_cuts(std::span<const Point> pts, std::vector<Stretch>& done, std::vector<BezierSegment>& made,
                 std::size_t first, std::size_t last, std::size_t fewest, std::size_t most = 0) {
    const std::size_t pieces = last - first;
    if (most == 0) most = pieces - 1;
    for (std::size_t count = std::max(fewest, std::size_t{1}); count <= most; ++count) {
      const std::size_t a = done[first].a, b = done[last - 1].b;
      std::vector<double> arc(b - a + 1, 0.0);
      for (std::size_t i = a + 1; i <= b; ++i) arc[i - a] = arc[i - a - 1] + norm(pts[i] - pts[i - 1]);
      std::vector<std::size_t> cut{a};
      for (std::size_t j = 1; j < count; ++j) {
        const double want = arc.back() * static_cast<double>(j) / static_cast<double>(count);
        std::size_t k = cut.back() + 1;
        while (k < b && arc[k - a] < want) ++k;
        if (k >= b) break;
        cut.push_back(k);
      }
      cut.push_back(b);
      if (cut.size() != count + 1) continue;
      std::vector<Stretch> even;
      std::vector<BezierSegment> fitted;
      bool fits = true;
      for (std::size_t j = 0; j + 1 < cut.size() && fits; ++j) {
        const std::size_t s = cut[j], e = cut[j + 1];
        // Directions judged across a twentieth of the whole run at least:
        // over a few units the facets of the polygon tilt them by a degree
        // or two, which a long arc cannot absorb.
        const double wide = std::max(reach(), arc.back() / 20.0);
        const Point ts = j == 0 ? done[first].ta : wide_tangent(pts, s, wide);
        const Point te = j + 2 == cut.size() ? done[last - 1].tb : wide_tangent(pts, e, wide);
        const bool cs = j == 0 && done[first].ca, ce = j + 2 == cut.size() && done[last - 1].cb;
        const std::optional<Trial> trial = fit(pts.subspan(s, e - s + 1), ts, te, cs && ce);
        if (!trial) return false;
        fits = trial->error <= accuracy;
        even.push_back({s, e, ts, te, cs, ce});
        fitted.push_back(trial->segment);
      }
      if (!fits) continue;
      done.erase(done.begin() + static_cast<std::ptrdiff_t>(first), done.begin() + static_cast<std::ptrdiff_t>(last));
      made.erase(made.begin() + static_cast<std::ptrdiff_t>(first), made.begin() + static_cast<std::ptrdiff_t>(last));
      done.insert(done.begin() + static_cast<std::ptrdiff_t>(first), even.begin(), even.end());
      made.insert(made.begin() + static_cast<std::ptrdiff_t>(first), fitted.begin(), fitted.end());
      break;
    }
    return true;
  }

  // Cutting where a fit strays most leaves uneven pieces; neighbours that
  // fit as one are joined again, so that a circle takes four arcs, not six.
  bool join(std::span<const Point> pts, std::vector<Stretch>& done, std::vector<BezierSegment>& made) {
    // One sweep: a joined piece is tried again with its next neighbour.
    for (std::size_t i = 0; i + 1 < done.size();) {
      const Stretch& l = done[i];
      const Stretch& r = done[i + 1];
      if (made[i].kind == SegmentKind::Line && made[i + 1].kind == SegmentKind::Line) {
        ++i;
        continue;
      }
      const std::optional<Trial> trial = fit(pts.subspan(l.a, r.b - l.a + 1), l.ta, r.tb, l.ca && r.cb);
      if (!trial) return false;
      if (trial->error > accuracy) {
        ++i;
        continue;
      }
      done[i] = {l.a, r.b, l.ta, r.tb, l.ca, r.cb};
      made[i] = trial->segment;
      done.erase(done.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      made.erase(made.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    // Then the fewest pieces cut evenly by length that fit, when fewer:
    // over the whole run, then, in a run between corners, between its first
    // and last piece (a taper's flanks, which even cuts across the run would
    // blur).
    const std::size_t before = done.size();
    if (!even_cuts(pts, done, made, 0, done.size(), done.size() > 3 ? done.size() - 2 : 1)) return false;
    // One piece fewer in the middle is all that is tried there, and only
    // when the whole run could not be cut into fewer and its middle holds
    // more than the four arcs of a round.
    if (done.size() == before && done.size() >= 7 && done.front().ca && done.back().cb &&
        !even_cuts(pts, done, made, 1, done.size() - 1, done.size() - 3)) {
      return false;
    }
    return true;
  }

  // A run between corners (or round a loop without any) in subdivision
  // mode: fit, cut at the worst point, fit both halves.
  bool subdivide(std::span<const Point> pts, Point t0, Point t1, bool corner0, bool corner1,
                 std::vector<BezierSegment>& out) {
    std::vector<Stretch> todo{{0, pts.size() - 1, t0, t1, corner0, corner1}};
    std::vector<Stretch> done;
    std::vector<BezierSegment> made;
    while (!todo.empty()) {
      const Stretch s = todo.back();
      todo.pop_back();
      const auto part = pts.subspan(s.a, s.b - s.a + 1);
      const std::optional<Trial> trial = fit(part, s.ta, s.tb, s.ca && s.cb);
      if (!trial) return false;
      if (trial->error <= accuracy || part.size() <= 2) {
        done.push_back(s);
        made.push_back(trial->segment);
        continue;
      }
      const std::size_t k = s.a + trial->split;
      const Point tk = wide_tangent(pts, k, reach());
      todo.push_back({k, s.b, tk, s.tb, false, s.cb});  // after the first half
      todo.push_back({s.a, k, s.ta, tk, s.ca, false});
    }
    if (!join(pts, done, made)) return false;
    // Cuts where a fit strays most stay where they fell: a run between
    // corners left in eight pieces or more (a tapered ring drawn by hand
    // takes four arcs and two flanks; here each flank's bend may get a
    // piece of its own and the arcs are cut unevenly) is fitted again, each
    // piece reaching as far as it fits. That is kept when it takes fewer
    // pieces and leaves none shorter than the shortest cut here: a stub at
    // the far end has handles too short to stay smooth on whole units.
    if (corner0 && corner1 && made.size() >= 8) {
      std::vector<Stretch> reached_pieces;
      std::vector<BezierSegment> reached;
      if (!reach_again(pts, t0, t1, reached_pieces, reached)) return false;
      auto shortest = [](const std::vector<BezierSegment>& v) {
        double least = std::numeric_limits<double>::infinity();
        for (const BezierSegment& b : v) least = std::min(least, norm(b.end() - b.start()));
        return least;
      };
      if (reached.size() < made.size() && shortest(reached) >= shortest(made)) made = std::move(reached);
    }
    out.insert(out.end(), made.begin(), made.end());
    return true;
  }

  // A run between corners fitted again from its first corner on, each
  // piece reaching as far as a fit allows (as in optimising mode), with the
  // corners' directions free.
  bool reach_again(std::span<const Point> pts, Point t0, Point t1, std::vector<Stretch>& done,
                   std::vector<BezierSegment>& made) {
    const std::size_t last = pts.size() - 1;
    auto tangent_at = [&](std::size_t k) {
      if (k == 0) return t0;
      if (k == last) return t1;
      return wide_tangent(pts, k, reach());
    };
    std::size_t s = 0;
    while (s < last) {
      std::optional<Trial> good_trial;
      std::size_t good = s, bad = last + 1;  // the farthest fit and the nearest miss
      double good_error = 0.0, bad_error = 0.0;
      // Whether the piece s..e fits (none when the budget is spent); two
      // points always do.
      auto fits = [&](std::size_t e) -> std::optional<bool> {
        const bool c0 = s == 0, c1 = e == last;
        std::optional<Trial> t = fit(pts.subspan(s, e - s + 1), tangent_at(s), tangent_at(e), c0 && c1, c0, c1);
        if (!t) return std::nullopt;
        if (t->error <= accuracy || e == s + 1) {
          good = e;
          good_error = t->error;
          good_trial = t;
          return true;
        }
        bad = e;
        bad_error = t->error;
        return false;
      };
      // Doubling the reach until it misses or takes the rest, then halving
      // the bracket.
      if (!fits(s + 1)) return false;
      for (std::size_t reach = 2; good < last; reach *= 2) {
        const std::optional<bool> ok = fits(std::min(s + reach, last));
        if (!ok) return false;
        if (!*ok) break;
      }
      while (bad <= last && bad - good > 1) {
        // Errors grow about as a power of the length: the power the two
        // ends of the bracket show says where the accuracy falls, within
        // the middle three quarters of the bracket.
        std::size_t next = good + (bad - good) / 2;
        if (good > s + 1 && good_error > 0.0 && std::isfinite(bad_error)) {
          const double l1 = static_cast<double>(good - s), l2 = static_cast<double>(bad - s);
          const double power = std::log(bad_error / good_error) / std::log(l2 / l1);
          if (std::isfinite(power) && power > 0.5) {
            const double want = l1 * std::pow(accuracy / good_error, 1.0 / power);
            const double margin = std::max(1.0, static_cast<double>(bad - good) / 8.0);
            if (l1 + margin <= l2 - margin) {
              next = s + static_cast<std::size_t>(std::clamp(want, l1 + margin, l2 - margin));
            }
          }
        }
        if (!fits(next)) return false;
      }
      done.push_back({s, good, tangent_at(s), tangent_at(good), s == 0, good == last});
      made.push_back(good_trial->segment);
      s = good;
    }
    return join(pts, done, made);
  }

  // The last two pieces of a run cut again nearer the middle of their
  // length when the last one is the shorter: at the point, from that middle
  // on, where the last piece first fits, as long as the one before still
  // fits too. None when the budget is spent.
  bool even_last_pair(std::span<const Point> pts, std::vector<Stretch>& done, std::vector<BezierSegment>& made) {
    const std::size_t n = done.size();
    const Stretch l = done[n - 2], r = done[n - 1];
    double total = 0.0;
    for (std::size_t i = l.a + 1; i <= r.b; ++i) total += norm(pts[i] - pts[i - 1]);
    std::size_t middle = l.a + 1;
    for (double arc = norm(pts[middle] - pts[l.a]); middle + 1 < r.b && arc < 0.5 * total; ++middle) {
      arc += norm(pts[middle + 1] - pts[middle]);
    }
    if (middle >= r.a) return true;  // the last piece is the longer already
    auto last_fits = [&](std::size_t x) -> std::optional<std::optional<Trial>> {
      const std::optional<Trial> t = fit(pts.subspan(x, r.b - x + 1), wide_tangent(pts, x, reach()), r.tb,
                                         false, false, r.cb);
      if (!t) return std::nullopt;
      return t->error <= accuracy ? t : std::optional<Trial>{};
    };
    // The last piece fits from r.a; find the first cut from the middle on
    // from which it fits too.
    std::size_t lo = middle, hi = r.a;
    std::optional<Trial> right;
    {
      const auto t = last_fits(lo);
      if (!t) return false;
      if (*t) {
        right = *t;
        hi = lo;
      }
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const auto t = last_fits(mid);
      if (!t) return false;
      if (*t) {
        hi = mid;
        right = *t;
      } else {
        lo = mid;
      }
    }
    if (hi >= r.a || !right) return true;
    const Point tx = wide_tangent(pts, hi, reach());
    const std::optional<Trial> left = fit(pts.subspan(l.a, hi - l.a + 1), l.ta, tx, false, l.ca, false);
    if (!left) return false;
    if (left->error > accuracy) return true;
    done[n - 2] = {l.a, hi, l.ta, tx, l.ca, false};
    done[n - 1] = {hi, r.b, tx, r.tb, false, r.cb};
    made[n - 2] = left->segment;
    made[n - 1] = right->segment;
    return true;
  }

  // Optimising mode: each segment reaches as far along the run as a fit
  // within the accuracy allows (doubling, then halving the reach), which
  // gives the fewest segments when shorter stretches fit whenever longer
  // ones do. The directions at the run's corners are the fit's to choose.
  bool stretch(std::span<const Point> pts, Point t0, Point t1, bool corner0, bool corner1,
               std::vector<BezierSegment>& out) {
    const std::size_t last = pts.size() - 1;
    auto tangent_at = [&](std::size_t k, bool start) {
      if (k == 0) return t0;
      if (k == last) return t1;
      (void)start;
      return wide_tangent(pts, k, reach());
    };
    std::vector<Stretch> done;
    std::vector<BezierSegment> made;
    std::size_t s = 0;
    while (s < last) {
      auto attempt = [&](std::size_t e) {
        const bool c0 = s == 0 && corner0, c1 = e == last && corner1;
        return fit(pts.subspan(s, e - s + 1), tangent_at(s, true), tangent_at(e, false), c0 && c1, c0, c1);
      };
      std::optional<Trial> whole = attempt(last);
      if (!whole) return false;
      if (whole->error <= accuracy) {
        done.push_back({s, last, tangent_at(s, true), tangent_at(last, false), s == 0 && corner0, corner1});
        made.push_back(whole->segment);
        break;
      }
      std::size_t good = s + 1;
      std::optional<Trial> good_trial = attempt(good);
      if (!good_trial) return false;
      std::size_t bad = last;
      for (std::size_t reach = 2; s + reach < last; reach *= 2) {
        std::optional<Trial> t = attempt(s + reach);
        if (!t) return false;
        if (t->error > accuracy) {
          bad = s + reach;
          break;
        }
        good = s + reach;
        good_trial = t;
      }
      while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        std::optional<Trial> t = attempt(mid);
        if (!t) return false;
        if (t->error <= accuracy) {
          good = mid;
          good_trial = t;
        } else {
          bad = mid;
        }
      }
      done.push_back({s, good, tangent_at(s, true), tangent_at(good, false), s == 0 && corner0,
                      good == last && corner1});
      made.push_back(good_trial->segment);
      s = good;
    }
    if (!join(pts, done, made)) return false;
    // Each piece reaching as far as it fits leaves the last one whatever is
    // left, often a stub: its handles are too short to keep their direction
    // once rounded to whole units, and the smooth joints at its ends kink.
    // The same number of pieces cut evenly by length is kept when it fits.
    // Else the cut before the last piece moves back, towards the middle of
    // the last two, as far as the last piece still fits.
    if (done.size() >= 2) {
      const std::size_t count = done.size();
      if (!even_cuts(pts, done, made, 0, count, count, count)) return false;
      if (!even_last_pair(pts, done, made)) return false;
    }
    out.insert(out.end(), made.begin(), made.end());
    return true;
  }

  bool run(std::span<const Point> pts, Point t0, Point t1, bool corner0, bool corner1,
           std::vector<BezierSegment>& out) {
    if (pts.size() < 2) return true;
    answered.clear();  // the points of the last run may have been overwritten
    return mode == CurveFitMode::Optimising ? stretch(pts, t0, t1, corner0, corner1, out)
                                            : subdivide(pts, t0, t1, corner0, corner1, out);
  }

  // The straight stretches of a closed ring as lines and the runs between
  // them fitted to leave and arrive along those lines; false (the segments
  // left as they were) when the ring has no such stretch or the budget ran out.
  bool fit_with_lines(const std::vector<Point>& input, const std::vector<std::size_t>& input_corners,
                      std::vector<BezierSegment>& out) {
    const std::size_t n = input.size();
    if (n < 4 || !budget.spend(4 * n)) return false;
    constexpr double in_line = 0.1 * 3.14159265358979323846 / 180.0;  // a joint's turn
    std::vector<char> input_corner(n, 0);
    for (std::size_t c : input_corners) input_corner[c] = 1;
    // Start at a corner, or where the longest edge's stretch begins, so that
    // no straight stretch is cut at the seam.
    std::size_t s = 0;
    if (!input_corners.empty()) {
      s = input_corners.front();
    } else {
      // The longest run of edges in line, not the longest edge: a straight
      // side a boolean result split into short edges is shorter, edge by
      // edge, than a round end's facets, and a seam there would be a corner.
      std::size_t from = n;
      for (std::size_t i = 0; i < n && from == n; ++i) {
        if (turning_angle(input, i) >= in_line) from = i;
      }
      if (from < n) {
        double best = -1.0, run = 0.0;
        std::size_t run_start = from;
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = (from + k) % n;
          if (k > 0 && turning_angle(input, i) >= in_line) {
            run = 0.0;
            run_start = i;
          }
          run += norm(input[(i + 1) % n] - input[i]);
          if (run > best) {
            best = run;
            s = run_start;
          }
        }
      }
    }
    std::vector<Point> ring(n);
    std::vector<char> corner(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      ring[i] = input[(s + i) % n];
      corner[i] = input_corner[(s + i) % n];
    }
    ring.push_back(ring[0]);  // the seam, closing the ring
    corner[n] = corner[0];
    // Chains: runs of edges in line (a boolean result splits a straight
    // edge where other outlines crossed it), none across a corner. Each
    // joint turning little is not enough: a gentle curve turns little at
    // every point, so the points must also keep to the chain's chord.
    // Each check reads the whole chain again, so a long straight side costs
    // the square of its points: the budget bounds it.
    auto keeps_to_chord = [&](std::size_t a, std::size_t b) {
      if (!budget.spend(b - a)) return false;
      for (std::size_t i = a + 1; i < b; ++i) {
        if (distance_to_edge(ring[i], ring[a], ring[b]) > 0.05) return false;
      }
      return true;
    };
    struct Chain {
      std::size_t a, b;
      double length;
    };
    std::vector<Chain> chains;
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && !corner[j] && turning_angle(ring, j) < in_line && keeps_to_chord(i, j + 1)) ++j;
      chains.push_back({i, j, norm(ring[j] - ring[i])});
      i = j;
    }
    if (budget.exhausted() || !budget.spend(4 * n)) return false;
    const std::size_t m = chains.size();
    std::vector<char> straight(m, 0);
    bool any = false;
    for (std::size_t k = 0; k < m; ++k) {
      const Chain& c = chains[k];
      if (c.length < straight_edge || m < 2) continue;
      // Beyond each end, up to a corner, the next line or as far as the
      // chain is long, only stretches under a third as long: a flattened
      // curve of large radius has long chains too, but never alone among
      // short ones.
      auto side_clear = [&](bool forward) {
        double seen = 0.0;
        std::size_t j = k;
        for (std::size_t step = 1; step < m && seen < c.length; ++step) {
          const std::size_t from = j;
          j = forward ? (j + 1) % m : (j + m - 1) % m;
          if (corner[forward ? chains[from].b : chains[from].a]) return true;
          // A long stretch after enough short ones is the next line.
          if (chains[j].length >= c.length / 3.0) return seen >= straight_edge;
          seen += chains[j].length;
        }
        return true;
      };
      straight[k] = side_clear(false) && side_clear(true);
      any = any || straight[k];
    }
    if (!any) return false;
    auto direction = [&](const Chain& c) { return unit(ring[c.b] - ring[c.a]); };
    std::vector<Point> pts;
    for (std::size_t k = 0; k < m;) {
      if (straight[k]) {
        out.push_back(BezierSegment::line(ring[chains[k].a], ring[chains[k].b]));
        ++k;
        continue;
      }
      // The chains up to the next straight one or corner make one run.
      std::size_t k2 = k;
      while (k2 < m && !straight[k2]) {
        ++k2;
        if (corner[chains[k2 - 1].b]) break;
      }
      const std::size_t a = chains[k].a, b = chains[k2 - 1].b;
      pts.assign(ring.begin() + static_cast<std::ptrdiff_t>(a), ring.begin() + static_cast<std::ptrdiff_t>(b) + 1);
      const std::size_t before = (k + m - 1) % m, after = k2 % m;
      const bool from_line = straight[before] && !corner[a];
      const bool to_line = straight[after] && !corner[b];
      const Point t0 = from_line ? direction(chains[before]) : unit(pts[1] - pts[0]);
      const Point t1 = to_line ? direction(chains[after]) : unit(pts.back() - pts[pts.size() - 2]);
      if (!run(pts, t0, t1, !from_line, !to_line, out)) return false;
      k = k2;
    }
    return true;
  }

  // One subpath as segments; false when the budget ran out.
  bool fit_subpath(const std::vector<Point>& ring, bool closed, double corner_angle,
                   OutlinePath& path) {
    const std::size_t n = ring.size();
    if (n == 0) return true;
    if (n < 3) {
      path.move_to(ring[0]);
      for (std::size_t i = 1; i < n; ++i) path.line_to(ring[i]);
      if (closed) path.close();
      return true;
    }
    std::vector<BezierSegment> segments;
    std::vector<Point> pts;
    Point start = ring[0];
    if (!closed) {
      std::vector<std::size_t> corners{0};
      for (std::size_t i = 1; i + 1 < n; ++i) {
        if (turning_angle(ring, i) >= corner_angle) corners.push_back(i);
      }
      corners.push_back(n - 1);
      for (std::size_t j = 0; j + 1 < corners.size(); ++j) {
        const std::span<const Point> part(ring.data() + corners[j], corners[j + 1] - corners[j] + 1);
        if (!run(part, unit(part[1] - part[0]), unit(part.back() - part[part.size() - 2]), true,
                 true, segments)) {
          return false;
        }
      }
    } else {
      std::vector<std::size_t> corners;
      if (!budget.spend(n)) return false;
      for (std::size_t i = 0; i < n; ++i) {
        if (turning_angle(ring, i) >= corner_angle) corners.push_back(i);
      }
      if (straight_edge > 0.0 && fit_with_lines(ring, corners, segments)) {
        start = segments.front().start();
      } else if (corners.empty()) {
        if (budget.exhausted()) return false;
        segments.clear();
        pts.assign(ring.begin(), ring.end());
        pts.push_back(ring[0]);
        // The seam's direction from the points on both sides of it.
        std::vector<Point> around(ring.end() - static_cast<std::ptrdiff_t>(n / 2), ring.end());
        around.insert(around.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n - n / 2));
        const Point t = wide_tangent(around, n / 2, reach());
        if (!run(pts, t, t, false, false, segments)) return false;
      } else {
        if (budget.exhausted()) return false;
        segments.clear();
        start = ring[corners[0]];
        for (std::size_t j = 0; j < corners.size(); ++j) {
          const std::size_t a = corners[j];
          const std::size_t b = j + 1 < corners.size() ? corners[j + 1] : corners[0] + n;
          pts.clear();
          for (std::size_t i = a; i <= b; ++i) pts.push_back(ring[i % n]);
          if (!run(pts, unit(pts[1] - pts[0]), unit(pts.back() - pts[pts.size() - 2]), true, true,
                   segments)) {
            return false;
          }
        }
      }
    }
    path.move_to(start);
    for (const BezierSegment& s : segments) {
      if (s.kind == SegmentKind::Line) {
        path.line_to(s.pts[1]);
      } else {
        path.cubic_to(s.pts[1], s.pts[2], s.pts[3]);
      }
    }
    if (closed) path.close();
    return true;
  }
};

}  // namespace

double turning_angle(std::span<const Point> polygon, std::size_t i) {
  const std::size_t n = polygon.size();
  if (n < 2 || i >= n) return 0.0;
  return angle_between(polygon[i] - polygon[(i + n - 1) % n], polygon[(i + 1) % n] - polygon[i]);
}

Result<CurveFit> fit_curves(const OutlinePath& polygons, const CurveFitSettings& settings) {
  Fitter fitter;
  // Every stretch is fitted to half the accuracy asked, so that the curves
  // stay within it between the points checked too, and after rounding.
  fitter.accuracy = 0.5 * std::max(settings.accuracy, 1e-6);
  fitter.mode = settings.mode;
  fitter.budget.left = settings.budget;
  fitter.straight_edge = settings.straight_edge;
  fitter.widest_turn = settings.widest_turn;
  CurveFit result;
  const TracedFlattening flat = flatten_traced(polygons, 0.5 * fitter.accuracy);
  for (const TracedRing& ring : flat.rings) {
    std::vector<Point> pts;
    pts.reserve(ring.points.size());
    for (const TracedPoint& p : ring.points) {
      if (pts.empty() || norm(p.p - pts.back()) >= tiny) pts.push_back(p.p);
    }
    while (ring.closed && pts.size() > 1 && norm(pts.back() - pts.front()) < tiny) pts.pop_back();
    if (!fitter.fit_subpath(pts, ring.closed, settings.corner_angle, result.path)) {
      return Failure{message(MessageKey::curve_fit_budget)};
    }
  }
  result.work = fitter.budget.spent;
  return result;
}

std::optional<std::pair<double, double>> handle_lengths(Point a, Point ta, Point b, Point tb,
                                                        std::span<const Point> pts, std::span<const double> u) {
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const double t = u[k], s = 1.0 - t;
    const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    const Point a1 = ta * b1, a2 = tb * b2;
    const Point rest = pts[k] - (a * (b0 + b1) + b * (b2 + b3));
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(rest, a1);
    x2 += dot(rest, a2);
  }
  const double det = c11 * c22 - c12 * c12;
  if (!(std::abs(det) >= 1e-12 * c11 * c22) || !(det != 0.0)) return std::nullopt;
  return std::pair{(x1 * c22 - x2 * c12) / det, (c11 * x2 - c12 * x1) / det};
}

void refine_parameters(const BezierSegment& c, std::span<const Point> pts, std::span<double> u) {
  for (std::size_t k = 1; k + 1 < u.size(); ++k) {
    const Point off = point_at(c, u[k]) - pts[k];
    const Point d1 = derivative_at(c, u[k]), d2 = second_derivative_at(c, u[k]);
    const double slope = dot(d1, d1) + dot(off, d2);
    if (std::abs(slope) > 1e-12) u[k] = std::clamp(u[k] - dot(off, d1) / slope, 0.0, 1.0);
  }
}

}  // namespace tv
