#include "core/ink/stroke_outline.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/traced_flatten.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double scale = clipper_scale;

}  // namespace

OutlinePath stroke_round_pen(const OutlinePath& path, double radius, double tolerance) {
  OutlinePath out;
  // Chords within half the tolerance, arcs of the pen within the other half.
  const TracedFlattening flat = flatten_traced(path, tolerance * 0.5);
  ClipperLib::ClipperOffset offset(2.0, tolerance * 0.5 * scale);
  for (const TracedRing& ring : flat.rings) {
    ClipperLib::Path poly;
    for (const TracedPoint& p : ring.points) {
      if (!clipper_accepts(p.p)) return OutlinePath{};
      const ClipperLib::IntPoint ip{std::llround(p.p.x * scale), std::llround(p.p.y * scale)};
      if (poly.empty() || poly.back() != ip) poly.push_back(ip);
    }
    if (poly.empty()) continue;
    if (poly.size() == 1) poly.push_back(poly[0]);  // a dot still leaves a round mark
    offset.AddPath(poly, ClipperLib::jtRound,
                   ring.closed && poly.size() > 2 ? ClipperLib::etClosedLine : ClipperLib::etOpenRound);
  }
  ClipperLib::Paths band;
  try {
    offset.Execute(band, radius * scale);
  } catch (...) {  // Clipper throws on geometry it cannot handle
    return OutlinePath{};
  }
  for (const ClipperLib::Path& poly : band) {
    if (poly.size() < 3) continue;
    out.move_to({static_cast<double>(poly[0].X) / scale, static_cast<double>(poly[0].Y) / scale});
    for (std::size_t i = 1; i < poly.size(); ++i) {
      out.line_to({static_cast<double>(poly[i].X) / scale, static_cast<double>(poly[i].Y) / scale});
    }
    out.close();
  }
  return out;
}

namespace {

// The exact boolean result of growing or shrinking the closed region of the
// contours by r, before any fit or rounding; none when a union failed.
std::optional<std::vector<OutlinePath>> outline_exact(const std::vector<Contour>& contours, OutlineMode mode,
                                                      double r) {
  OutlinePath bands;
  OutlinePath region;
  for (const Contour& c : contours) {
    OutlinePath p;
    append_contour_path(c, p);
    const OutlinePath band = stroke_round_pen(p, r, 0.1);
    bands.elements.insert(bands.elements.end(), band.elements.begin(), band.elements.end());
    if (c.closed) region.elements.insert(region.elements.end(), p.elements.begin(), p.elements.end());
  }
  const auto united = union_paths_robust(bands, OutlinePath{}, BoolOp::Union);
  if (!united) return std::nullopt;
  OutlinePath cover;
  for (const OutlinePath& p : *united) cover.elements.insert(cover.elements.end(), p.elements.begin(), p.elements.end());
  return union_paths_robust(region, cover, mode == OutlineMode::Grow ? BoolOp::Union : BoolOp::Difference);
}

std::vector<Contour> closed_contours(const std::vector<OutlinePath>& paths) {
  std::vector<Contour> out;
  for (const OutlinePath& p : paths) {
    for (Contour& c : contours_from_path(p)) {
      c.closed = true;
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The bands are polygons: the result is fitted with curves again from the
// exact boundary, before anything is rounded, so that it keeps smooth curves
// with few nodes. The accuracy follows the pen, whose arcs are what is new.
std::vector<Contour> fitted(const std::vector<OutlinePath>& exact, double r) {
  std::vector<Contour> out = fit_outline_curves(closed_contours(exact), std::clamp(0.02 * r, 0.5, 2.0));
  drop_small_contours(out);
  orient_contours(out);
  return out;
}

double pen_radius(double radius) { return std::fmax(std::abs(radius), 0.25); }

}  // namespace

bool stroke_outline(std::vector<Contour>& contours, OutlineMode mode, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  const auto result = outline_exact(contours, mode, r);
  if (!result) return false;
  contours = fitted(*result, r);
  return true;
}

namespace {

// The arc from a to b leaving along ta and arriving along tb, as one cubic
// whose handles lie on those tangents (so that it meets its neighbours
// without a kink), their length that of a circular arc of the same turn.
BezierSegment fillet(Point a, Point ta, Point b, Point tb) {
  const double chord = length(b - a);
  const double turn = angle_between(ta, tb);
  double h = chord / 3.0;
  if (turn > 1e-3) {
    const double radius = chord / (2.0 * std::sin(turn / 2.0));
    h = 4.0 / 3.0 * std::tan(turn / 4.0) * radius;
  }
  return BezierSegment::cubic(a, a + ta * h, b - tb * h, b);
}

// The segments of one closed contour of the united result, each marked as
// lying on the outline before the melt or not.
struct MarkedSegment {
  BezierSegment curve;
  bool kept = false;
};

bool on_line(const BezierSegment& s, const std::vector<std::pair<Point, Point>>& lines) {
  constexpr double near = 1e-3;
  for (const auto& line : lines) {
    const Point a = line.first, d = line.second - line.first;
    const double l = length(d);
    if (l < 1e-9) continue;
    auto off = [&](Point p) { return std::abs(cross(p - a, d)) / l; };
    auto along = [&](Point p) { return dot(p - a, d) / (l * l); };
    if (off(s.start()) < near && off(s.end()) < near && along(s.start()) > -1e-6 && along(s.start()) < 1 + 1e-6 &&
        along(s.end()) > -1e-6 && along(s.end()) < 1 + 1e-6) {
      return true;
    }
  }
  return false;
}

// The parameter at which the segment is cut `cut` units (as the crow
// flies) from its end (at_end) or its start; none when it is not much
// longer than that.
std::optional<double> cut_parameter(const BezierSegment& s, double cut, bool at_end) {
  const Point from = at_end ? s.end() : s.start();
  if (cut <= 0.0 || length(s.end() - s.start()) < 2.0 * cut) return std::nullopt;
  double lo = 0.0, hi = 1.0;  // parameter distance from the trimmed end
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    const Point p = point_at(s, at_end ? 1.0 - mid : mid);
    (length(p - from) < cut ? lo : hi) = mid;
  }
  return at_end ? 1.0 - hi : hi;
}

// Points along the segment from t0 to t1, about a unit apart, t0's left out.
void sample_into(const BezierSegment& s, double t0, double t1, std::vector<Point>& out) {
  const int k = s.kind == SegmentKind::Line ? 1
                                            : std::clamp(static_cast<int>(std::ceil(length(point_at(s, t1) -
                                                                                        point_at(s, t0)))),
                                                         2, 64);
  for (int i = 1; i <= k; ++i) out.push_back(point_at(s, t0 + (t1 - t0) * i / k));
}

double to_polyline(Point p, const std::vector<Point>& line) {
  double best = line.empty() ? 0.0 : length(p - line[0]);
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, length(p - nearest_on_edge(p, line[i - 1], line[i])));
  }
  return best;
}

// The cubic from a leaving along ta to b arriving along tb whose handle
// lengths follow `pts` (a, the points between, b) best: least squares over
// chord-length parameters refined twice by Newton steps. None when a handle
// comes out shorter than a tenth of the chord. `off` gets the larger of the
// two one-sided distances between the cubic and the polyline.
std::optional<BezierSegment> fitted_fillet(Point a, Point ta, Point b, Point tb, const std::vector<Point>& pts,
                                           double& off) {
  const std::size_t m = pts.size();
  const double chord = length(b - a);
  if (m < 3 || chord < 1e-6) return std::nullopt;
  std::vector<double> u(m, 0.0);
  for (std::size_t i = 1; i < m; ++i) u[i] = u[i - 1] + length(pts[i] - pts[i - 1]);
  if (!(u.back() > 1e-9)) return std::nullopt;
  for (double& v : u) v /= u.back();
  std::optional<BezierSegment> best;
  for (int pass = 0; pass < 3; ++pass) {
    const auto lengths = handle_lengths(a, ta, b, -tb, pts, u);
    if (!lengths) return std::nullopt;
    const auto [alpha, beta] = *lengths;
    if (!(alpha > 0.1 * chord) || !(beta > 0.1 * chord) || alpha > 2.0 * chord || beta > 2.0 * chord) {
      return std::nullopt;
    }
    best = BezierSegment::cubic(a, a + ta * alpha, b - tb * beta, b);
    refine_parameters(*best, pts, u);
  }
  std::vector<Point> curve;
  for (int i = 0; i <= 48; ++i) curve.push_back(point_at(*best, i / 48.0));
  off = 0.0;
  for (Point p : pts) off = std::max(off, to_polyline(p, curve));
  for (Point p : curve) off = std::max(off, to_polyline(p, pts));
  return best;
}

// The shortest whole vector within a quarter degree of `dir` (a unit
// vector), pointing its way, up to `most` long; none when there is none.
std::optional<Point> whole_vector(Point dir, double most) {
  constexpr double quarter_degree = 0.25 * 3.14159265358979323846 / 180.0;
  const bool x_major = std::abs(dir.x) >= std::abs(dir.y);
  const double major = std::max(std::abs(dir.x), std::abs(dir.y));
  if (!(major > 1e-12)) return std::nullopt;
  const double ratio = std::min(std::abs(dir.x), std::abs(dir.y)) / major;
  for (int k = 1; k <= static_cast<int>(most); ++k) {
    const double minor = std::round(k * ratio);
    if (std::hypot(k, minor) > most) break;
    if (std::abs(std::atan2(minor, k) - std::atan(ratio)) > quarter_degree) continue;
    const Point v = x_major ? Point{static_cast<double>(k), minor} : Point{minor, static_cast<double>(k)};
    return Point{std::copysign(v.x, dir.x), std::copysign(v.y, dir.y)};
  }
  return std::nullopt;
}

// Whether whole units can hold a handle of about length h in line with
// `dir` (a unit vector) within a quarter degree: level, upright and
// diagonal sides always can, a side at an odd angle only with a long handle.
bool whole_units_follow(Point dir, double h) { return whole_vector(dir, h + 1.0).has_value(); }

// The length of the shortest whole-unit vector within a quarter degree of
// `dir` (a unit vector), up to `most`; 0 when there is none.
double shortest_whole_step(Point dir, double most) {
  const std::optional<Point> v = whole_vector(dir, most);
  return v ? length(*v) : 0.0;
}

// Every whole vector that is no multiple of a shorter one, at most `most`
// long, by x then y.
std::vector<Point> primitive_whole_vectors(double most) {
  std::vector<Point> out;
  const int reach = static_cast<int>(most);
  for (int x = -reach; x <= reach; ++x) {
    for (int y = -reach; y <= reach; ++y) {
      const Point v{static_cast<double>(x), static_cast<double>(y)};
      if (std::gcd(x, y) == 1 && length(v) <= most) out.push_back(v);
    }
  }
  return out;
}

// The largest distance from the points to the cubic's polyline.
double off_cubic(const BezierSegment& c, const std::vector<Point>& pts) {
  std::vector<Point> line;
  for (int i = 0; i <= 32; ++i) line.push_back(point_at(c, i / 32.0));
  double off = 0.0;
  for (Point p : pts) off = std::max(off, to_polyline(p, line));
  return off;
}

// The arc of a notch as two cubics meeting at its middle, for whole units:
// a side at an odd angle holds its handle in line only at a few lengths (a
// side along (4, 5) at 6.4 or 12.8 units), and the one arc's handle of 9
// came out 6.4, the arc flattened by more than a unit. Split, each half
// takes a length the side can hold and its handle at the middle, across
// the notch's bisector (level, upright or diagonal there), makes up for
// it. None when no pair follows the arc within a quarter unit.
std::optional<std::vector<BezierSegment>> notch_halves(const BezierSegment& arc, Point ta, Point tb) {
  auto holds = [](Point dir, double h) {
    const double step = shortest_whole_step(dir, h + 1.0);
    if (step <= 0.0) return false;
    const double k = std::max(1.0, std::round(h / step));
    return std::abs(k * step - h) <= 0.75;
  };
  const double ha = length(arc.pts[1] - arc.pts[0]), hb = length(arc.pts[3] - arc.pts[2]);
  if (holds(ta, ha) && holds(tb, hb)) return std::nullopt;
  const Point m = point_at(arc, 0.5);
  Point tm = derivative_at(arc, 0.5);
  if (!(length(tm) > 1e-9)) return std::nullopt;
  tm = tm * (1.0 / length(tm));
  // Within a few degrees of level, upright or diagonal, the middle takes
  // that direction: whole units hold it at any length.
  {
    constexpr double eighth = 3.14159265358979323846 / 4.0;
    const double angle = std::atan2(tm.y, tm.x);
    const double snapped = std::round(angle / eighth) * eighth;
    if (std::abs(angle - snapped) < 3.0 * 3.14159265358979323846 / 180.0) tm = {std::cos(snapped), std::sin(snapped)};
  }
  const double mid_step = shortest_whole_step(tm, 3.0);
  if (mid_step <= 0.0) return std::nullopt;
  std::vector<BezierSegment> out;
  for (int half = 0; half < 2; ++half) {
    const BezierSegment piece = half == 0 ? subsegment(arc, 0.0, 0.5) : subsegment(arc, 0.5, 1.0);
    const Point end = half == 0 ? arc.start() : arc.end();
    const Point side = half == 0 ? ta : tb * -1.0;  // from the side's node into the arc
    const double natural = length((half == 0 ? piece.pts[1] : piece.pts[2]) - end);
    const double step = shortest_whole_step(side, std::max(40.0, 3.0 * natural));
    if (step <= 0.0) return std::nullopt;
    std::vector<Point> pts;
    for (int i = 0; i <= 32; ++i) pts.push_back(point_at(piece, i / 32.0));
    std::optional<BezierSegment> best;
    double best_off = 0.25;
    for (double k = 1.0; k * step <= 2.5 * natural + 2.0; k += 1.0) {
      for (double x = mid_step; x <= 2.5 * natural + 2.0; x += mid_step) {
        const Point hs = end + side * (k * step);
        const BezierSegment c = half == 0 ? BezierSegment::cubic(end, hs, m - tm * x, m)
                                          : BezierSegment::cubic(m, m + tm * x, hs, end);
        const double o = off_cubic(c, pts);
        if (o < best_off) {
          best_off = o;
          best = c;
        }
      }
    }
    if (!best) return std::nullopt;
    out.push_back(*best);
  }
  return out;
}


// The shortest whole steps whose multiples hold a handle about `h` long
// (within what rounding lets such a handle slide) in a direction within 3°
// of `dir` (a unit vector), nearest in direction first.
std::vector<Point> whole_directions_near(Point dir, double h) {
  constexpr double most_turn = 3.0 * 3.14159265358979323846 / 180.0;
  const double spread = std::min(0.1 * h + 1.0, 3.0);
  std::vector<std::pair<double, Point>> found;
  for (const Point p : primitive_whole_vectors(h + spread)) {
    if (dot(p, dir) <= 0.0) continue;
    const double unit = length(p);
    const double k = std::max(1.0, std::round(h / unit));
    if (std::abs(k * unit - h) > spread) continue;
    const double turn = angle_between(dir, p);
    if (turn <= most_turn) found.emplace_back(turn, p);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Point> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// The larger of the two one-sided distances between the cubic and the
// polyline, or some value above `bound` as soon as it passes it.
double off_both_ways(const BezierSegment& c, const std::vector<Point>& pts, double bound) {
  // Squared distances throughout: this runs for every candidate of a search.
  auto to_line = [](Point p, const std::vector<Point>& line) {
    double best = dot(p - line[0], p - line[0]);
    for (std::size_t i = 1; i < line.size(); ++i) {
      const Point a = line[i - 1], d = line[i] - a, q = p - a;
      const double dd = dot(d, d);
      const double t = dd > 1e-18 ? std::clamp(dot(q, d) / dd, 0.0, 1.0) : 0.0;
      const Point e = q - d * t;
      best = std::min(best, dot(e, e));
    }
    return best;
  };
  if (pts.empty()) return 0.0;
  std::vector<Point> line;
  line.reserve(25);
  for (int i = 0; i <= 24; ++i) line.push_back(point_at(c, i / 24.0));
  const double bound2 = bound * bound;
  double off2 = 0.0;
  for (Point p : pts) {
    off2 = std::max(off2, to_line(p, line));
    if (off2 > bound2) return std::sqrt(off2);
  }
  for (Point p : line) {
    off2 = std::max(off2, to_line(p, pts));
    if (off2 > bound2) return std::sqrt(off2);
  }
  return std::sqrt(off2);
}

// The arc of a notch between two straight sides, for whole units. A side
// at an odd angle holds a handle in line only at whole steps along it (a
// side along (4, 5) every 6.4 units), and the fillet of a small melt wants
// 2 or 3 units: rounding either grows the handle to a step, into the
// notch's corner (the arc then cuts the corner 2 units short), or turns it
// off the side (a kink of 6°). Here each end of the arc slides out along
// its side to a whole point in line with its far node and a short whole
// step, so that the side and its handle lie on one line, and the arc is
// two cubics meeting at its middle, across the notch's bisector, whose
// direction whole units hold at any length. `run`: the melted outline from
// the end of `before` to the start of `after`. None when a side is curved,
// when the circle's handles already sit on whole units, or when nothing
// follows the run within `follow` and the half unit a whole middle costs.
std::optional<std::vector<BezierSegment>> notch_on_whole_steps(std::vector<MarkedSegment>& segs, std::size_t ib,
                                                               std::size_t ia, const std::vector<Point>& run,
                                                               const BezierSegment& circle, double follow) {
  constexpr double deg = 3.14159265358979323846 / 180.0;
  const BezierSegment before = segs[ib].curve, after = segs[ia].curve;
  if (ib == ia || before.kind != SegmentKind::Line || after.kind != SegmentKind::Line || run.size() < 3) {
    return std::nullopt;
  }
  // Rounding sets a side within 1 in 40 of level or upright exactly so,
  // which holds a handle of any length.
  auto held = [](Point dir, double h) {
    const double major = std::max(std::abs(dir.x), std::abs(dir.y));
    if (std::min(std::abs(dir.x), std::abs(dir.y)) * 40.0 <= major) return true;
    const double step = shortest_whole_step(dir, h + 1.0);
    return step > 0.0 && std::abs(std::max(1.0, std::round(h / step)) * step - h) <= 0.75;
  };
  const double ha = length(circle.pts[1] - circle.pts[0]), hb = length(circle.pts[3] - circle.pts[2]);
  // Past a dozen units a handle finds a whole point in line on its own.
  constexpr double short_handle = 12.0;
  if ((held(start_tangent(circle), ha) && held(end_tangent(circle), hb)) || std::max(ha, hb) >= short_handle) {
    return std::nullopt;
  }
  Point tm = derivative_at(circle, 0.5);
  if (!(length(tm) > 1e-9)) return std::nullopt;
  tm = tm * (1.0 / length(tm));
  {
    constexpr double eighth = 45.0 * deg;
    const double angle = std::atan2(tm.y, tm.x);
    const double snapped = std::round(angle / eighth) * eighth;
    if (std::abs(angle - snapped) < 3.0 * deg) tm = {std::cos(snapped), std::sin(snapped)};
  }
  const std::optional<Point> w = whole_vector(tm, 6.0);
  if (!w) return std::nullopt;
  const double arc_chord = length(after.start() - before.end());
  // A side may turn about its far node as long as its node moves less
  // than `drift` across it.
  constexpr double drift = 0.75;
  struct Node {
    Point at, step;  // step: the whole handle unit along the side, into the notch
  };
  struct Side {
    Point far, end;
    std::vector<Node> nodes;
  };
  Side sides[2];
  for (int half = 0; half < 2; ++half) {
    Side& sd = sides[half];
    const Point far = half == 0 ? before.start() : after.end();
    sd.far = {std::round(far.x), std::round(far.y)};
    sd.end = half == 0 ? before.end() : after.start();
    const double l = length(sd.end - sd.far);
    if (!(l > 8.0)) return std::nullopt;
    const Point u = (sd.end - sd.far) * (1.0 / l);
    const Point across{-u.y, u.x};
    // Short whole steps near the side's direction.
    std::vector<Point> steps;
    const double spread = std::atan(drift / l) + 0.25 * deg;
    for (const Point v : primitive_whole_vectors(16.0)) {
      if (dot(v, u) > 0.0 && angle_between(v, u) <= spread) steps.push_back(v);
    }
    // Nodes near the side, whole points whose line to the far node lies
    // within a fifth of a degree of a step.
    const double most_slide = std::min(l - 4.0, 2.0 * arc_chord + 16.0);
    for (double slide = 0.0; slide <= most_slide; slide += 0.5) {
      const Point q = sd.end - u * slide;
      for (double x : {std::floor(q.x), std::ceil(q.x)}) {
        for (double y : {std::floor(q.y), std::ceil(q.y)}) {
          const Point p{x, y};
          const Point d = p - sd.far;
          if (std::abs(dot(d, across)) > drift || dot(sd.end - p, u) < -0.5) continue;
          bool seen = false;
          for (const Node& n : sd.nodes) seen = seen || n.at == p;
          if (seen) continue;
          for (const Point v : steps) {
            if (angle_between(d, v) <= 0.2 * deg) {
              sd.nodes.push_back({p, v});
              break;
            }
          }
        }
      }
    }
    if (sd.nodes.empty()) return std::nullopt;
  }
  const Point m0 = point_at(circle, 0.5);
  struct Choice {
    double off = 0.0;
    BezierSegment curve;
    Point node;
  };
  // A middle on whole units may lie half a unit from the run's: that much
  // is allowed on top of what the circle itself misses by.
  const double limit = std::max(follow, 0.8);
  const double mid_step = length(*w);
  // The best half from the side's node to the middle m (half 0) or back.
  auto best_half = [&](int half, Point m) -> std::optional<Choice> {
    const Side& sd = sides[half];
    // The run is split where it passes nearest the middle.
    std::size_t split = 1;
    Point foot = run[0];
    for (std::size_t k = 1; k < run.size(); ++k) {
      const Point f = nearest_on_edge(m, run[k - 1], run[k]);
      if (length(f - m) < length(foot - m)) {
        foot = f;
        split = k;
      }
    }
    std::optional<Choice> best;
    for (const Node& n : sd.nodes) {
      const Point p = n.at;
      const double slide = std::max(length(sd.end - p), 0.0);
      // The side given up, then the run to (or from) the middle.
      std::vector<Point> pts;
      const int k = std::max(1, static_cast<int>(std::ceil(slide)));
      if (half == 0) {
        for (int i = 0; i <= k; ++i) pts.push_back(lerp(p, sd.end, i / static_cast<double>(k)));
        pts.insert(pts.end(), run.begin() + 1, run.begin() + static_cast<std::ptrdiff_t>(split));
        pts.push_back(foot);
      } else {
        pts.push_back(foot);
        pts.insert(pts.end(), run.begin() + static_cast<std::ptrdiff_t>(split), run.end() - 1);
        for (int i = 0; i <= k; ++i) pts.push_back(lerp(sd.end, p, i / static_cast<double>(k)));
      }
      // The handle lengths that follow the points best, then the whole
      // numbers of steps about them.
      const double step = length(n.step);
      const Point vs = n.step * (1.0 / step), ws = *w * (1.0 / mid_step);
      const Point from = half == 0 ? p : m, to = half == 0 ? m : p;
      const Point t_from = half == 0 ? vs : ws, t_to = half == 0 ? ws * -1.0 : vs;
      std::vector<double> u(pts.size(), 0.0);
      for (std::size_t i = 1; i < pts.size(); ++i) u[i] = u[i - 1] + length(pts[i] - pts[i - 1]);
      if (!(u.back() > 1e-9)) continue;
      for (double& t : u) t /= u.back();
      std::optional<std::pair<double, double>> lengths;
      for (int pass = 0; pass < 2; ++pass) {
        lengths = handle_lengths(from, t_from, to, t_to, pts, u);
        if (!lengths) break;
        refine_parameters(
            BezierSegment::cubic(from, from + t_from * lengths->first, to + t_to * lengths->second, to), pts, u);
      }
      if (!lengths) continue;
      const double side_length = half == 0 ? lengths->first : lengths->second;
      const double mid_length = half == 0 ? lengths->second : lengths->first;
      if (!(side_length > 0.0) || !(mid_length > 0.0)) continue;
      const int i0 = static_cast<int>(std::floor(side_length / step));
      const int x0 = static_cast<int>(std::floor(mid_length / mid_step));
      for (int i = std::max(1, i0 - 1); i <= i0 + 2; ++i) {
        const Point h = p + n.step * i;
        for (int x = std::max(1, x0 - 1); x <= x0 + 2; ++x) {
          const Point hm = half == 0 ? m - *w * x : m + *w * x;
          const BezierSegment c = half == 0 ? BezierSegment::cubic(p, h, hm, m) : BezierSegment::cubic(m, hm, h, p);
          const double o = off_both_ways(c, pts, best ? best->off : limit);
          if (o <= limit && (!best || o < best->off)) best = Choice{o, c, p};
        }
      }
    }
    return best;
  };
  // The middle: of the whole points about the circle's, the two nearest the run.
  std::vector<std::pair<double, Point>> middles;
  for (double dx = std::floor(m0.x) - 1.0; dx <= std::ceil(m0.x) + 1.0; dx += 1.0) {
    for (double dy = std::floor(m0.y) - 1.0; dy <= std::ceil(m0.y) + 1.0; dy += 1.0) {
      const Point m{dx, dy};
      if (length(m - m0) <= 1.2) middles.emplace_back(to_polyline(m, run), m);
    }
  }
  std::sort(middles.begin(), middles.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (middles.size() > 2) middles.resize(2);
  std::optional<std::pair<Choice, Choice>> chosen;
  for (const auto& [near_run, m] : middles) {
    const std::optional<Choice> c0 = best_half(0, m), c1 = best_half(1, m);
    if (!c0 || !c1) continue;
    if (!chosen || std::max(c0->off, c1->off) < std::max(chosen->first.off, chosen->second.off)) {
      chosen = std::pair{*c0, *c1};
    }
  }
  if (!chosen) return std::nullopt;
  segs[ib].curve = BezierSegment::line(before.start(), chosen->first.node);
  segs[ia].curve = BezierSegment::line(chosen->second.node, after.end());
  return std::vector<BezierSegment>{chosen->first.curve, chosen->second.curve};
}

// The side turned at its node (its end when `at_end`, else its start) to
// meet it along `d` (a unit vector, the way the outline runs), the handle
// there a whole number of `unit` long, its far node and tangent kept: the
// handle lengths that keep it nearest where it ran (`pts`, along it),
// searched from its own. None when it strays more than `most` from them.
std::optional<BezierSegment> side_turned(const BezierSegment& side, bool at_end, Point d, double unit,
                                         const std::vector<Point>& pts, double most) {
  const BezierSegment c = to_cubic(side);
  const Point far = at_end ? c.start() : c.end(), node = at_end ? c.end() : c.start();
  const Point far_dir = at_end ? start_tangent(c) : end_tangent(c) * -1.0;  // from the far node into the side
  const Point into = at_end ? d * -1.0 : d;                            // from the node into the side
  const double chord = length(node - far);
  double fa = length((at_end ? c.pts[1] : c.pts[2]) - far);
  double na = length((at_end ? c.pts[2] : c.pts[1]) - node);
  // A straight side has no handles of its own: a flat cubic's are a third of it.
  if (side.kind == SegmentKind::Line || !(fa > 1e-6) || !(na > 1e-6)) fa = na = chord / 3.0;
  auto make = [&](double f, int k) {
    const Point hf = far + far_dir * f, hn = node + into * (k * unit);
    return at_end ? BezierSegment::cubic(far, hf, hn, node) : BezierSegment::cubic(node, hn, hf, far);
  };
  int k = std::max(1, static_cast<int>(std::lround(na / unit)));
  double best = off_both_ways(make(fa, k), pts, 1e9);
  for (double step = std::max(8.0, chord / 8.0); step >= 0.5; step *= 0.5) {
    const int dk = std::max(1, static_cast<int>(std::lround(step / unit)));
    for (bool better = true; better;) {
      better = false;
      const std::pair<double, int> tries[] = {{fa + step, k}, {fa - step, k}, {fa, k + dk}, {fa, k - dk}};
      for (const auto& [f, kk] : tries) {
        if (!(f > 0.05 * chord) || kk < 1 || kk * unit > chord) continue;
        const double o = off_both_ways(make(f, kk), pts, best);
        if (o < best - 1e-9) {
          best = o;
          fa = f;
          k = kk;
          better = true;
        }
      }
    }
  }
  if (best > most) return std::nullopt;
  return make(fa, k);
}

// Whether rounding to whole units keeps the node where `in` ends and
// `out` starts within a quarter degree of smooth, as it would in its
// contour: the two segments are rounded with their far nodes alone.
bool smooth_once_rounded(const BezierSegment& in, const BezierSegment& out) {
  const BezierSegment p = to_cubic(in), q = to_cubic(out);
  std::vector<EditNode> nodes(3);
  nodes[0].x = p.start().x;
  nodes[0].y = p.start().y;
  nodes[1].x = p.end().x;
  nodes[1].y = p.end().y;
  nodes[2].x = q.end().x;
  nodes[2].y = q.end().y;
  if (in.kind != SegmentKind::Line) {
    nodes[0].handle_out = p.pts[1];
    nodes[1].handle_in = p.pts[2];
  }
  if (out.kind != SegmentKind::Line) {
    nodes[1].handle_out = q.pts[1];
    nodes[2].handle_in = q.pts[2];
  }
  round_nodes_keeping_smooth(nodes);
  const Point at = nodes[1].at();
  const Point a = nodes[1].handle_in ? *nodes[1].handle_in : nodes[0].at();
  const Point b = nodes[1].handle_out ? *nodes[1].handle_out : nodes[2].at();
  if (!(length(at - a) > 1e-9) || !(length(b - at) > 1e-9)) return false;
  return angle_between(at - a, b - at) <= 0.25 * 3.14159265358979323846 / 180.0;
}

// The distances from the side's end (its end when `at_end`, else its
// start), between `from` and `to` units as the crow flies, at which the
// side's tangent points along a whole vector at most `most_step` long,
// nearest first.
std::vector<double> whole_tangent_cuts(const BezierSegment& side, bool at_end, double from, double to,
                                       double most_step) {
  std::vector<double> angles;
  for (const Point v : primitive_whole_vectors(most_step)) angles.push_back(std::atan2(v.y, v.x));
  const Point end = at_end ? side.end() : side.start();
  auto param = [&](double k) { return at_end ? 1.0 - k : k; };  // k: parameter distance from the end
  auto angle_at = [&](double k) {
    const Point d = derivative_at(side, param(k));
    return std::atan2(d.y, d.x);
  };
  auto wrapped = [](double a) { return std::remainder(a, 2.0 * 3.14159265358979323846); };
  std::vector<double> cuts;
  constexpr int samples = 96;
  double k0 = 0.0, a0 = angle_at(0.0);
  for (int i = 1; i <= samples; ++i) {
    const double k1 = i / static_cast<double>(samples);
    const double a1 = angle_at(k1);
    const double swing = wrapped(a1 - a0);
    const double d0 = length(point_at(side, param(k0)) - end);
    if (d0 > to) break;
    for (const double target : angles) {
      const double lead = wrapped(target - a0);
      if (!(std::abs(swing) > 1e-12) || lead * swing < 0.0 || std::abs(lead) > std::abs(swing)) continue;
      double lo = k0, hi = k1;  // the target lies between the angles at lo and hi
      for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi);
        const double l = wrapped(target - a0), m = wrapped(angle_at(mid) - a0);
        (std::abs(m) < std::abs(l) ? lo : hi) = mid;
      }
      const double cut = length(point_at(side, param(0.5 * (lo + hi))) - end);
      if (cut > from + 0.5 && cut <= to) cuts.push_back(cut);
    }
    k0 = k1;
    a0 = a1;
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// The curves that replace the run of `count` new edges from index `start`,
// between the old segments `ib` (before) and `ia` (after): one arc that
// leaves and meets them along their own tangents, its handles fitted to the
// run. A handle shorter than about a dozen units cannot stay in line with
// a long neighbour on whole units (a tapered tip's flank meets its melt so):
// at a tip, the old segment gives up a few more units to the arc, as long as
// the arc still follows both about as closely as the circle follows the run.
std::vector<BezierSegment> fillet_run(std::vector<MarkedSegment>& segs, std::size_t ib, std::size_t start,
                                      std::size_t count, std::size_t ia) {
  const std::size_t n = segs.size();
  BezierSegment before = segs[ib].curve, after = segs[ia].curve;
  Point a = before.end(), b = after.start();
  Point ta = end_tangent(before), tb = start_tangent(after);
  if (!(length(b - a) > 1e-6)) return {};
  std::vector<Point> run = {a};
  run.push_back(segs[start].curve.start());
  for (std::size_t k = 0; k < count; ++k) sample_into(segs[(start + k) % n].curve, 0.0, 1.0, run);
  run.push_back(b);
  // A melt keeps the convex corners of the outline: where the run meets the
  // old segment at a corner (the point of a narrow tip), the arc arrives
  // along the run, not along the segment, and the corner stays. The run's
  // heading at its end is read from `b` or, `from_cut`, from where the side
  // was cut (`b` lies `slide` units along the side); at its start, always
  // from where the side was cut. None when the run is too short to tell.
  auto heading = [&](bool at_end, bool from_cut) -> std::optional<Point> {
    const std::size_t skip = at_end && from_cut ? 1 : 0;
    const Point from = at_end ? run[run.size() - 1 - skip] : run[1];
    const std::size_t last = run.size() - 1 - skip;
    for (std::size_t k = 1; k <= last; ++k) {
      const Point q = at_end ? run[run.size() - 1 - skip - k] : run[std::min(k + 1, run.size() - 1)];
      if (length(q - from) >= 2.0) return (at_end ? from - q : q - from) * (1.0 / length(q - from));
    }
    return std::nullopt;
  };
  constexpr double corner_cos = 0.75;  // about 40°
  const Point run_b = heading(true, false).value_or(tb), run_a = heading(false, false).value_or(ta);
  bool corner_b = dot(run_b, tb) < corner_cos;
  const bool corner_a = dot(run_a, ta) < corner_cos;
  if (corner_b) tb = run_b;
  if (corner_a) ta = run_a;
  // A corner of a long straight side stays where it was: the side gets back
  // the units it gave the arc, which leaves from the corner itself along the
  // run (a nib's flat end met by the melt: from 4.7 units along the end,
  // the arc passed 4.8 units inside the melted notch, and with the end's
  // own direction, 20 units).
  constexpr double long_side = 16.0;
  if (corner_a && before.kind == SegmentKind::Line && length(a - before.start()) >= long_side && run.size() > 3) {
    a = run[1];
    before = BezierSegment::line(before.start(), a);
    run.erase(run.begin());
  }
  if (after.kind == SegmentKind::Line && length(after.end() - b) >= long_side && run.size() > 3) {
    const std::optional<Point> h = heading(true, true);
    if (h && dot(*h, start_tangent(after)) < corner_cos) {
      b = run[run.size() - 2];
      after = BezierSegment::line(b, after.end());
      run.pop_back();
      tb = *h;
      corner_b = true;
    }
  }
  if (!(length(b - a) > 1e-6)) return {};
  const BezierSegment circle = fillet(a, ta, b, tb);
  if (dot(ta, tb) < -0.87) {
    // A turn past 150°: a node at the tip, as a round end is drawn.
    return {subsegment(circle, 0.0, 0.5), subsegment(circle, 0.5, 1.0)};
  }
  // The arc's own tangent at an end may be turned (turn_a, turn_b) from
  // its side's; `used` gets the points it was fitted to.
  std::optional<Point> turn_a, turn_b;
  auto fit_with = [&](double ea, double eb, double& off, BezierSegment& new_before, BezierSegment& new_after,
                      std::vector<Point>* used = nullptr) -> std::optional<BezierSegment> {
    std::vector<Point> pts;
    new_before = before;
    new_after = after;
    std::vector<Point> pre, post;
    if (ea > 0.0) {
      const std::optional<double> t = cut_parameter(before, ea, true);
      if (!t) return std::nullopt;
      new_before = subsegment(before, 0.0, *t);
      sample_into(before, *t, 1.0, pre);
    }
    if (eb > 0.0) {
      const std::optional<double> t = cut_parameter(after, eb, false);
      if (!t) return std::nullopt;
      new_after = subsegment(after, *t, 1.0);
      sample_into(after, 0.0, *t, post);
    }
    pts.push_back(new_before.end());
    pts.insert(pts.end(), pre.begin(), pre.end());
    pts.insert(pts.end(), run.begin() + 1, run.end());
    pts.insert(pts.end(), post.begin(), post.end());
    if (used) *used = pts;
    return fitted_fillet(new_before.end(), turn_a ? *turn_a : ea > 0.0 ? end_tangent(new_before) : ta,
                         new_after.start(), turn_b ? *turn_b : eb > 0.0 ? start_tangent(new_after) : tb, pts, off);
  };
  constexpr double want = 12.0;  // units of handle that whole units keep in line
  constexpr double step = 4.0;
  std::optional<BezierSegment> chosen = circle;
  BezierSegment nb = before, na = after;
  // The arc may follow the run a little less closely than the circle does.
  std::vector<Point> circle_line;
  for (int i = 0; i <= 48; ++i) circle_line.push_back(point_at(circle, i / 48.0));
  double circle_off = 0.0;
  for (Point p : run) circle_off = std::max(circle_off, to_polyline(p, circle_line));
  const double follow = std::max(0.3, circle_off + 0.1);
  // Only at a tip: a long neighbour (the flank) gives units where the
  // other one is short (the tip's round end), whose handles are short too.
  // Between two long sides (a notch) the arc is long enough as it is.
  auto chord = [](const BezierSegment& s) { return length(s.end() - s.start()); };
  constexpr double short_end = 16.0;
  // A short straight piece that the segment beyond it continues is what a
  // crossing left of a side, not a tip's end.
  auto left_of_a_side = [&](std::size_t i, bool beyond_is_before) {
    const BezierSegment& s = segs[i].curve;
    if (s.kind != SegmentKind::Line || !segs[i].kept) return false;
    const BezierSegment& far = segs[beyond_is_before ? (i + n - 1) % n : (i + 1) % n].curve;
    const Point d = (s.end() - s.start()) * (1.0 / std::max(length(s.end() - s.start()), 1e-12));
    return dot(beyond_is_before ? end_tangent(far) : start_tangent(far), d) >
           std::cos(5.0 * 3.14159265358979323846 / 180.0);
  };
  const bool tip = (chord(before) < short_end && !left_of_a_side(ib, true)) ||
                   (chord(after) < short_end && !left_of_a_side(ia, false));
  auto room = [&](const BezierSegment& s, double e) {
    return tip && !corner_a && !corner_b && ia != ib && chord(s) >= 3.0 * e + 6.0;
  };
  // At a tip the arc between a flank and a round end is not a circle's: it
  // takes the handles that follow the melted outline, where they follow it
  // better.
  if (tip) {
    double o = 0.0;
    BezierSegment unused_before = before, unused_after = after;
    const std::optional<BezierSegment> f = fit_with(0.0, 0.0, o, unused_before, unused_after);
    if (f && o < circle_off) chosen = f;
  }
  double ea = 0.0, eb = 0.0;
  for (int round = 0; round < 6; ++round) {
    const double ha = length(chosen->pts[1] - chosen->pts[0]), hb = length(chosen->pts[3] - chosen->pts[2]);
    const bool grow_a = ha < want && !whole_units_follow(start_tangent(*chosen), ha) && room(before, ea + step);
    const bool grow_b = hb < want && !whole_units_follow(end_tangent(*chosen), hb) && room(after, eb + step);
    if (!grow_a && !grow_b) break;
    const double try_a = grow_a ? ea + step : ea, try_b = grow_b ? eb + step : eb;
    double o = 0.0;
    BezierSegment tb_before = before, tb_after = after;
    const std::optional<BezierSegment> f = fit_with(try_a, try_b, o, tb_before, tb_after);
    if (!f || o > follow) break;
    chosen = f;
    ea = try_a;
    eb = try_b;
    nb = tb_before;
    na = tb_after;
  }
  // At a tip a short handle that meets its side at an odd angle cannot
  // stay in line with it on whole units (a flank 4.5° off level met by an
  // arc's handle of 3 units: rounding sets the handle level, a kink of
  // 3.6°). Further along the side its tangent passes directions that whole
  // units hold at that length (level, there): the arc ends at the nearest
  // of them where it still follows the run.
  if (tip && ia != ib) {
    for (int end = 0; end < 2; ++end) {
      const bool at_a = end == 0;
      if (at_a ? corner_a : corner_b) continue;
      const double h = at_a ? length(chosen->pts[1] - chosen->pts[0]) : length(chosen->pts[3] - chosen->pts[2]);
      const Point dir = at_a ? start_tangent(*chosen) : end_tangent(*chosen);
      if (!(h > 1e-6) || h >= want || whole_units_follow(dir, h)) continue;
      const BezierSegment& side = at_a ? before : after;
      const double given = at_a ? ea : eb;
      // A short curved side may turn to a whole direction only past a
      // third of its length: it may give up to half of it, less a unit.
      const double most = std::min(chord(side) / 2.0 - 1.0, 30.0);
      if (!(most > given)) continue;
      int tries = 0;
      for (const double cut : whole_tangent_cuts(side, at_a, given, most, h + 1.0)) {
        if (++tries > 6) break;
        double o = 0.0;
        BezierSegment tb_before = before, tb_after = after;
        const std::optional<BezierSegment> f = fit_with(at_a ? cut : ea, at_a ? eb : cut, o, tb_before, tb_after);
        // A kink left as it is shows at any zoom; the arc may follow the
        // run a little less closely to lose it.
        if (!f || o > std::max(follow, 0.5)) continue;
        const double h2 = at_a ? length(f->pts[1] - f->pts[0]) : length(f->pts[3] - f->pts[2]);
        if (!whole_units_follow(at_a ? start_tangent(*f) : end_tangent(*f), h2)) continue;
        chosen = f;
        (at_a ? ea : eb) = cut;
        nb = tb_before;
        na = tb_after;
        break;
      }
    }
  }
  // Where no whole point lies in line with the side at the arc's short
  // handle (a flank at -133.2° met by a handle of 9.5 units: the nearest in
  // line are 20 units out), the node turns to a direction near it that
  // whole units hold at that length ((-7, -7), 1.8° off), the side refitted
  // to arrive along it: a long side bends a fraction of a unit along its
  // length, where the node would kink by degrees.
  if (tip && ia != ib) {
    // As far as rounding moves a node.
    constexpr double side_bend = 0.5;
    double turned_unit[2] = {1.0, 1.0};  // the whole step of each turned end
    for (int end = 0; end < 2; ++end) {
      const bool at_a = end == 0;
      if (at_a ? corner_a : corner_b) continue;
      const double h = at_a ? length(chosen->pts[1] - chosen->pts[0]) : length(chosen->pts[3] - chosen->pts[2]);
      const Point dir = at_a ? start_tangent(*chosen) : end_tangent(*chosen);
      if (!(h > 1e-6) || whole_units_follow(dir, h)) continue;
      const BezierSegment side = at_a ? nb : na;
      if (chord(side) < 3.0 * want) continue;  // a short side's handle is short too
      // Rounding may still find a pair in line, moving the node a unit.
      if (at_a ? smooth_once_rounded(side, *chosen) : smooth_once_rounded(*chosen, side)) continue;
      std::vector<Point> side_pts;
      for (int i = 0; i <= 32; ++i) side_pts.push_back(point_at(side, i / 32.0));
      int tries = 0;
      for (const Point p : whole_directions_near(dir, h)) {
        if (++tries > 4) break;
        const double unit = length(p);
        const Point d = p * (1.0 / unit);
        // The side on whole steps of the new direction at the node.
        const std::optional<BezierSegment> refit = side_turned(side, at_a, d, unit, side_pts, side_bend);
        if (!refit) continue;
        // The arc leaving (or meeting) the node along it, its handles at
        // turned ends a whole number of steps.
        const std::optional<Point> keep_a = turn_a, keep_b = turn_b;
        const double keep_unit = turned_unit[end];
        (at_a ? turn_a : turn_b) = d;
        turned_unit[end] = unit;
        double o = 0.0;
        std::vector<Point> pts;
        BezierSegment tb_before = before, tb_after = after;
        std::optional<BezierSegment> f = fit_with(ea, eb, o, tb_before, tb_after, &pts);
        if (f) {
          if (turn_a) {
            const double l = std::max(1.0, std::round(length(f->pts[1] - f->pts[0]) / turned_unit[0]));
            f->pts[1] = f->pts[0] + *turn_a * (l * turned_unit[0]);
          }
          if (turn_b) {
            const double l = std::max(1.0, std::round(length(f->pts[3] - f->pts[2]) / turned_unit[1]));
            f->pts[2] = f->pts[3] - *turn_b * (l * turned_unit[1]);
          }
        }
        const double limit = std::max(follow, 0.5);
        if (!f || off_both_ways(*f, pts, limit) > limit) {
          turn_a = keep_a;
          turn_b = keep_b;
          turned_unit[end] = keep_unit;
          continue;
        }
        chosen = f;
        (at_a ? nb : na) = *refit;
        break;
      }
    }
  }
  segs[ib].curve = nb;
  segs[ia].curve = na;
  if (!tip && !corner_a && !corner_b) {
    if (auto steps = notch_on_whole_steps(segs, ib, ia, run, *chosen, follow)) return *steps;
    if (auto halves = notch_halves(*chosen, start_tangent(*chosen), end_tangent(*chosen))) return *halves;
  }
  return {*chosen};
}

// One contour of the union of the outline before the melt with the melted
// one (drawn a hair inside): the old segments kept as they are, each run of
// new edges between them (the fillet of one notch) replaced by an arc that
// leaves and meets the old segments along their own tangents. None when the
// contour has no old segment to hold on to.
// The segment without its last (at_end) or first `cut` units, as far as
// they go along it; unchanged when it is not much longer than that.
BezierSegment trimmed(const BezierSegment& s, double cut, bool at_end) {
  const std::optional<double> t = cut_parameter(s, cut, at_end);
  if (!t) return s;
  return at_end ? subsegment(s, 0.0, *t) : subsegment(s, *t, 1.0);
}

// A side line that a notch's fillet cut down to a few units (a stroke's side
// next to the other stroke's melt) may be too short for whole units to hold
// its direction: (51, 64) cut to 5 units rounds to (3, 4), 1.8° off, and
// the curve before it, which arrives along the line, meets it with a kink.
// The piece is lengthened from its old node along its own line to the
// shortest whole step that holds that direction, by no more than the
// `given_back` units the fillet took from it (the melted outline runs along
// the line there), and the fillet starts from its end. `line`'s loose end is
// its end when `loose_at_end`; `kept` is the old segment at its other end,
// which must continue it smoothly (a tip's corner is left alone).
void lengthen_to_whole_step(BezierSegment& line, const BezierSegment& kept, bool loose_at_end, double given_back) {
  if (line.kind != SegmentKind::Line) return;
  const Point fixed = loose_at_end ? line.start() : line.end();
  const Point loose = loose_at_end ? line.end() : line.start();
  const double l = length(loose - fixed);
  // The old node: whole units, or the whole step would not stay whole.
  if (!(l > 1e-9) || l >= 12.0 || fixed.x != std::round(fixed.x) || fixed.y != std::round(fixed.y)) return;
  const Point dir = (loose - fixed) * (1.0 / l);
  if (whole_units_follow(dir, l)) return;
  const Point along = loose_at_end ? end_tangent(kept) : start_tangent(kept) * -1.0;
  if (angle_between(along, dir) > 2.0 * 3.14159265358979323846 / 180.0) return;
  const std::optional<Point> v = whole_vector(dir, 12.0);
  if (!v) return;
  const Point to = fixed + *v * std::ceil(l / length(*v));
  if (length(to - fixed) - l > given_back) return;
  line = loose_at_end ? BezierSegment::line(fixed, to) : BezierSegment::line(to, fixed);
}

std::optional<Contour> filleted(const Contour& c, const std::vector<std::pair<Point, Point>>& old_lines,
                                double slide) {
  std::vector<MarkedSegment> segs;
  for (const ContourSegment& s : contour_segments(c)) {
    if (length(s.curve.end() - s.curve.start()) < 1e-9) continue;
    segs.push_back({s.curve, s.curve.kind != SegmentKind::Line || on_line(s.curve, old_lines)});
  }
  const std::size_t n = segs.size();
  // A scrap of the old outline next to a fillet (a crossing cut it short)
  // has no direction worth keeping once rounded: the fillet takes it in.
  constexpr double scrap = 3.0;
  std::vector<char> was_kept(n);
  for (std::size_t i = 0; i < n; ++i) was_kept[i] = segs[i].kept;
  for (std::size_t i = 0; i < n; ++i) {
    const bool next_to_new = !was_kept[(i + n - 1) % n] || !was_kept[(i + 1) % n];
    if (was_kept[i] && next_to_new && length(segs[i].curve.end() - segs[i].curve.start()) < scrap) segs[i].kept = false;
  }
  // The melted outline meets the old one a little past the true ends of
  // each fillet, as it was drawn a hair inside: the old segments next to a
  // fillet give those units back.
  for (std::size_t i = 0; i < n; ++i) {
    if (!segs[i].kept) continue;
    if (!segs[(i + 1) % n].kept) segs[i].curve = trimmed(segs[i].curve, slide, true);
    if (!segs[(i + n - 1) % n].kept) segs[i].curve = trimmed(segs[i].curve, slide, false);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool new_before = !segs[(i + n - 1) % n].kept, new_after = !segs[(i + 1) % n].kept;
    if (!segs[i].kept || new_before == new_after) continue;
    lengthen_to_whole_step(segs[i].curve, segs[new_after ? (i + n - 1) % n : (i + 1) % n].curve, new_after, slide);
  }
  std::size_t first = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (segs[i].kept && !segs[(i + n - 1) % n].kept) {
      first = i;
      break;
    }
  }
  if (first == n) {
    if (n > 0 && segs[0].kept) first = 0;  // nothing new on this contour
    else return std::nullopt;
  }
  // The curves that replace each run of new edges, by the run's first
  // index; the old segments either side may give up more of their length.
  std::vector<std::vector<BezierSegment>> fillets(n);
  for (std::size_t m = 0; m < n;) {
    if (segs[(first + m) % n].kept) {
      ++m;
      continue;
    }
    std::size_t m2 = m;
    while (m2 < n && !segs[(first + m2) % n].kept) ++m2;
    fillets[(first + m) % n] = fillet_run(segs, (first + m + n - 1) % n, (first + m) % n, m2 - m, (first + m2) % n);
    m = m2;
  }
  OutlinePath path;
  path.move_to(segs[first].curve.start());
  for (std::size_t m = 0; m < n;) {
    const MarkedSegment& s = segs[(first + m) % n];
    if (s.kept) {
      const BezierSegment& k = s.curve;
      if (k.kind == SegmentKind::Line) {
        path.line_to(k.end());
      } else {
        const BezierSegment cubic = to_cubic(k);
        path.cubic_to(cubic.pts[1], cubic.pts[2], cubic.end());
      }
      ++m;
      continue;
    }
    for (const BezierSegment& f : fillets[(first + m) % n]) path.cubic_to(f.pts[1], f.pts[2], f.end());
    while (m < n && !segs[(first + m) % n].kept) ++m;
  }
  path.close();
  std::vector<Contour> made = contours_from_path(path);
  if (made.size() != 1) return std::nullopt;
  made[0].closed = true;
  return made[0];
}

}  // namespace

bool melt_outline(std::vector<Contour>& contours, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  // The grown outline is shrunk as it is: fitting or rounding it first
  // would move the straight edges by a unit and bend them where they meet
  // the arcs, and the shrink would carry that into the result.
  const auto grown = outline_exact(contours, OutlineMode::Grow, r);
  if (!grown) return false;
  const auto shrunk = outline_exact(closed_contours(*grown), OutlineMode::Shrink, r);
  if (!shrunk) return false;
  // Away from the notches the melt gives back the outline it started from:
  // that outline is kept, curves and nodes, and only the notches' fillets
  // are new. The melted outline, drawn a hair inside, is united with it.
  constexpr double hair = 0.15;
  const auto inside = outline_exact(closed_contours(*shrunk), OutlineMode::Shrink, hair);
  OutlinePath before;
  std::vector<std::pair<Point, Point>> old_lines;
  for (const Contour& c : contours) {
    if (!c.closed) continue;
    append_contour_path(c, before);
    for (const ContourSegment& s : contour_segments(c)) {
      if (s.curve.kind == SegmentKind::Line) old_lines.emplace_back(s.curve.start(), s.curve.end());
    }
  }
  std::optional<std::vector<OutlinePath>> joined;
  if (inside) {
    OutlinePath fill;
    for (const OutlinePath& p : *inside) {
      fill.elements.insert(fill.elements.end(), p.elements.begin(), p.elements.end());
    }
    joined = union_paths_robust(before, fill, BoolOp::Union);
  }
  std::vector<Contour> out;
  bool all = joined.has_value();
  if (joined) {
    for (const Contour& c : closed_contours(*joined)) {
      // Where a fillet of radius r, drawn a hair wider, crosses the side it
      // touches.
      std::optional<Contour> f = filleted(c, old_lines, std::sqrt((r + hair) * (r + hair) - r * r));
      if (!f) {
        all = false;
        break;
      }
      Contour k = *f;
      round_contour_keeping_smooth(k, true);
      clean_polygon(k, true, true);
      out.push_back(std::move(k));
    }
  }
  if (!all) {
    contours = fitted(*shrunk, r);  // no old outline to hold on to: fitted afresh
    return true;
  }
  drop_small_contours(out);
  orient_contours(out);
  contours = std::move(out);
  return true;
}

int smooth_shallow_joints(std::vector<Contour>& contours, double tolerance) {
  constexpr double deg = 3.14159265358979323846 / 180.0;
  constexpr double short_piece = 16.0;
  int merged = 0;
  for (Contour& c : contours) {
    if (!c.closed) continue;
    bool changed = false;
    for (std::size_t guard = c.nodes.size(); guard-- > 0;) {
      std::vector<BezierSegment> segs;
      std::vector<char> straight;  // lines stay lines: a handle on one would be bent by the rounding
      for (const ContourSegment& s : contour_segments(c)) {
        if (length(s.curve.end() - s.curve.start()) > 1e-9) {
          segs.push_back(to_cubic(s.curve));
          straight.push_back(s.curve.kind == SegmentKind::Line);
        }
      }
      const std::size_t n = segs.size();
      if (n < 3) break;
      std::optional<std::size_t> at;
      std::optional<BezierSegment> with;
      for (std::size_t i = 0; i < n && !at; ++i) {
        const BezierSegment& p = segs[i];
        const BezierSegment& q = segs[(i + 1) % n];
        const double turn = angle_between(end_tangent(p), start_tangent(q));
        if (turn <= 0.5 * deg || turn >= 20.0 * deg) continue;
        const double lp = length(p.end() - p.start()), lq = length(q.end() - q.start());
        if (std::min(lp, lq) >= short_piece) continue;
        std::vector<Point> pts = {p.start()};
        sample_into(p, 0.0, 1.0, pts);
        sample_into(q, 0.0, 1.0, pts);
        double off = 0.0;
        std::optional<BezierSegment> m = fitted_fillet(p.start(), start_tangent(p), q.end(), end_tangent(q), pts, off);
        if (m && off <= tolerance) {
          at = i;
          with = m;
        }
      }
      if (!at) break;
      OutlinePath path;
      const std::size_t i = *at;
      const std::size_t first = (i + 2) % n;  // the path starts after the merged pair
      path.move_to(segs[first].start());
      for (std::size_t k = 0; k + 2 < n; ++k) {
        const BezierSegment& s = segs[(first + k) % n];
        if (straight[(first + k) % n]) {
          path.line_to(s.end());
        } else {
          path.cubic_to(s.pts[1], s.pts[2], s.end());
        }
      }
      path.cubic_to(with->pts[1], with->pts[2], with->end());
      path.close();
      std::vector<Contour> made = contours_from_path(path);
      if (made.size() != 1) break;
      made[0].closed = true;
      c = std::move(made[0]);
      changed = true;
      ++merged;
    }
    if (changed) {
      round_contour_keeping_smooth(c);
      clean_polygon(c, true);
    }
  }
  return merged;
}

}  // namespace tv
