#include "core/ink/stroke_discs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"
#include "core/ink/stroke_ends.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_loops.h"

namespace tv::expansion {

std::optional<DiscChain> disc_chain(const Contour& section, const std::vector<ContourSegment>& segs,
                                    const Brush& brush) {
  if (segs.empty() || is_loop(section)) return std::nullopt;
  if (section.nodes[segs.front().start].cap || section.nodes[segs.back().end].cap) return std::nullopt;
  DiscChain ch;
  for (const ContourSegment& seg : segs) {
    const bool line = seg.curve.kind == SegmentKind::Line;
    if (!line) {
      // A curve laid along its chord (a thinned run of lines) sweeps the
      // discs of a line.
      const Point a = seg.curve.start(), b = seg.curve.end();
      const double chord = length(b - a);
      if (!(chord > 1e-9)) return std::nullopt;
      const Point u = (b - a) * (1.0 / chord);
      for (std::size_t k = 1; k < seg.curve.order(); ++k) {
        const Point d = seg.curve.pts[k] - a;
        if (!(std::abs(cross(u, d)) <= straight_curve_tolerance)) return std::nullopt;
        if (dot(u, d) < 0.0 || dot(u, d) > chord) return std::nullopt;
      }
    }
    if (ch.c.empty()) {
      ch.c.push_back(pos(section.nodes[seg.start]));
      ch.r.push_back(stroke_radius(brush, section.nodes[seg.start].w));
    }
    ch.c.push_back(pos(section.nodes[seg.end]));
    ch.r.push_back(stroke_radius(brush, section.nodes[seg.end].w));
    ch.law.push_back(radius_law(brush, section.nodes[seg.start].w, section.nodes[seg.end].w, seg.curve, line));
    ch.curves.push_back(seg.curve);
  }
  const std::size_t n = ch.c.size();
  auto holds = [&](std::size_t a, std::size_t b) { return length(ch.c[b] - ch.c[a]) + ch.r[b] <= ch.r[a] + 1e-9; };
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (!(length(ch.c[j + 1] - ch.c[j]) > 1e-9)) return std::nullopt;
    ch.steep = ch.steep || holds(j, j + 1) || holds(j + 1, j);
  }
  return ch;
}

namespace {

// Whole units keep the outline inside the one drawn: drawn this far out,
// it keeps about the ink's area.
constexpr double envelope_outset = 0.05;

// The discs of a chain in the frame of its chord: x along it from the first
// node, y across it (left positive), sampled along each line to find the
// disc that reaches the edge at a place, then that disc found exactly
// between its sampled neighbours.
struct EnvelopeDiscs {
  const DiscChain* ch = nullptr;
  Point o, u, v;
  std::vector<double> x, y, r;
  std::vector<std::size_t> line;  // the line each sample lies on
  std::vector<double> t;          // and where along it
  std::size_t first = 0, last = 0;  // the discs reaching farthest back and ahead
  Point world(Point p) const { return o + u * p.x + v * p.y; }

  // The disc at t along line k, in the frame.
  std::pair<Point, double> disc(std::size_t k, double at) const {
    const Point a = ch->c[k], b = ch->c[k + 1];
    const Point p = (k < ch->curves.size() ? point_at(ch->curves[k], at) : lerp(a, b, at)) - o;
    return {Point{dot(p, u), dot(p, v)}, ch->law[k].at(at) + envelope_outset};
  }

  // The disc that reaches the edge on side `sign` (1 left, -1 right) at
  // `px`, and the edge there.
  struct Touch {
    double y = 0.0;
    std::size_t i = 0;  // the nearest sample
    Point c;
    double r = 0.0;
  };
  Touch side(double px, double sign) const {
    double best = -std::numeric_limits<double>::infinity();
    std::size_t at = first;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double dx = px - x[i], q = r[i] * r[i] - dx * dx;
      if (q < -1e-9) continue;
      const double val = sign * y[i] + std::sqrt(std::fmax(q, 0.0));
      if (val > best) {
        best = val;
        at = i;
      }
    }
    Touch out{std::isfinite(best) ? sign * best : y[at], at, {x[at], y[at]}, r[at]};
    if (!std::isfinite(best)) return out;
    // Between the sampled neighbours on the same line, by golden sections.
    const std::size_t k = line[at];
    const double lo = at > 0 && line[at - 1] == k ? t[at - 1] : t[at];
    const double hi = at + 1 < x.size() && line[at + 1] == k ? t[at + 1] : t[at];
    if (!(hi > lo)) return out;
    auto reach = [&](double s) {
      const auto [c, rr] = disc(k, s);
      const double dx = px - c.x, q = rr * rr - dx * dx;
      return q < 0.0 ? -std::numeric_limits<double>::infinity() : sign * c.y + std::sqrt(q);
    };
    constexpr double g = 0.6180339887498949;
    double a = lo, b = hi, m1 = b - g * (b - a), m2 = a + g * (b - a);
    double f1 = reach(m1), f2 = reach(m2);
    for (int i = 0; i < 40; ++i) {
      if (f1 < f2) {
        a = m1;
        m1 = m2;
        f1 = f2;
        m2 = a + g * (b - a);
        f2 = reach(m2);
      } else {
        b = m2;
        m2 = m1;
        f2 = f1;
        m1 = b - g * (b - a);
        f1 = reach(m1);
      }
    }
    const double s = 0.5 * (a + b), f = reach(s);
    if (f > best) {
      const auto [c, rr] = disc(k, s);
      out = Touch{sign * f, at, c, rr};
    }
    return out;
  }
  // The side's direction at p on the circle about c, as the outline runs
  // (forwards on the left, backwards on the right).
  static Point heading(Point c, Point p) {
    const Point rho{p.x - c.x, p.y - c.y};
    const double l = length(rho);
    return l > 1e-12 ? Point{rho.y / l, -rho.x / l} : Point{1.0, 0.0};
  }
  double x0() const { return x[first] - r[first]; }
  double x1() const { return x[last] + r[last]; }
};

std::optional<EnvelopeDiscs> envelope_discs(const DiscChain& ch) {
  const std::size_t n = ch.c.size();
  if (n < 2 || ch.law.size() + 1 != n) return std::nullopt;
  EnvelopeDiscs e;
  e.ch = &ch;
  e.o = ch.c[0];
  const Point d = ch.c[n - 1] - ch.c[0];
  if (!(length(d) > 1e-9)) return std::nullopt;
  e.u = unit(d);
  e.v = perp(e.u);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const Point a = ch.c[k], b = ch.c[k + 1];
    // Backwards along the chord the edge would not be a function of x.
    if (!(dot(b - a, e.u) > 1e-9)) return std::nullopt;
    const double smallest = std::fmin(ch.r[k], ch.r[k + 1]);
    const double h = std::clamp(0.25 * smallest, 0.1, 2.0);
    const int steps = static_cast<int>(std::clamp(std::ceil(length(b - a) / h), 8.0, 2000.0));
    for (int i = k == 0 ? 0 : 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const auto [c, r] = e.disc(k, t);
      e.x.push_back(c.x);
      e.y.push_back(c.y);
      e.r.push_back(r);
      e.line.push_back(k);
      e.t.push_back(t);
    }
  }
  for (std::size_t i = 0; i < e.x.size(); ++i) {
    if (e.x[i] - e.r[i] < e.x[e.first] - e.r[e.first]) e.first = i;
    if (e.x[i] + e.r[i] > e.x[e.last] + e.r[e.last]) e.last = i;
  }
  return e;
}

// One node of a side: where it lies and the side's direction into and out
// of it, in the chord's frame.
struct Knot {
  double x = 0.0;
  Point at, in, out;
};

struct CubicFit {
  double hp = 0.0, hq = 0.0, off = 0.0;
};

// The farthest any of `from` lies from the polyline `line`.
double farthest_from(const std::vector<Point>& from, const std::vector<Point>& line) {
  double worst = 0.0;
  for (const Point& v : from) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
      const Point e = line[j + 1] - line[j];
      const double ee = dot(e, e);
      const double f = ee > 1e-18 ? std::clamp(dot(v - line[j], e) / ee, 0.0, 1.0) : 0.0;
      best = std::fmin(best, length(line[j] + e * f - v));
    }
    worst = std::fmax(worst, best);
  }
  return worst;
}

// The cubic from p leaving along dp to q arriving along dq whose handles
// take it nearest the points `via` in least squares (an arc's where no
// such handles are shorter than the chord), and how far it passes from them.
CubicFit fit_through(Point p, Point dp, Point q, Point dq, const std::vector<Point>& via) {
  const double chord = length(q - p);
  const double angle = std::acos(std::clamp(dot(dp, dq), -1.0, 1.0));
  CubicFit out;
  out.hp = out.hq =
      angle > 1e-6 ? chord * (2.0 / 3.0) * std::tan(angle / 4.0) / std::sin(angle / 2.0) : chord / 3.0;
  std::vector<double> ts;
  double run = 0.0;
  Point last = p;
  for (const Point& v : via) {
    run += length(v - last);
    ts.push_back(run);
    last = v;
  }
  run += length(q - last);
  for (double& t : ts) t = run > 1e-12 ? t / run : 0.5;
  for (int round = 0; round < 6; ++round) {
    double aa = 0.0, ab = 0.0, bb = 0.0, ar = 0.0, br = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const double t = ts[i], s = 1.0 - t;
      const Point ea = dp * (3.0 * s * s * t), eb = dq * (3.0 * s * t * t);
      const Point rr = via[i] - (p * (s * s * s + 3.0 * s * s * t) + q * (3.0 * s * t * t + t * t * t));
      aa += dot(ea, ea);
      ab += dot(ea, eb);
      bb += dot(eb, eb);
      ar += dot(ea, rr);
      br += dot(eb, rr);
    }
    const double det = -aa * bb + ab * ab;
    if (!(std::abs(det) > 1e-12)) break;
    const double hp = (-ar * bb + ab * br) / det, hq = (aa * br - ab * ar) / det;
    if (!(hp > 0.0 && hq > 0.0 && hp < 1.5 * chord && hq < 1.5 * chord)) break;
    out.hp = hp;
    out.hq = hq;
    const BezierSegment cu = BezierSegment::cubic(p, p + dp * hp, q - dq * hq, q);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const Point dd = point_at(cu, ts[i]) - via[i], d1 = derivative_at(cu, ts[i]);
      const double n1 = dot(d1, d1);
      if (n1 > 1e-12) ts[i] = std::clamp(ts[i] - dot(dd, d1) / n1, 0.0, 1.0);
    }
  }
  // A handle so short that whole units turn it would kink its node.
  const double shortest = std::fmin(3.0, chord / 3.0);
  out.hp = std::fmax(out.hp, shortest);
  out.hq = std::fmax(out.hq, shortest);
  const BezierSegment cu = BezierSegment::cubic(p, p + dp * out.hp, q - dq * out.hq, q);
  std::vector<Point> curve, points{p};
  for (int j = 0; j <= 48; ++j) curve.push_back(point_at(cu, j / 48.0));
  points.insert(points.end(), via.begin(), via.end());
  points.push_back(q);
  out.off = std::fmax(farthest_from(via, curve), farthest_from(curve, points));
  return out;
}

// One side of the union of a chain's discs (sign 1 the left, forwards;
// -1 the right, backwards), its nodes and the curves between them. Where
// two circles cross at less than 20°, the side takes the line touching
// both instead, with a smooth node halfway along it, as the discs' corners
// are drawn elsewhere: a corner that shallow reads as a kink.
class EnvelopeSide {
 public:
  EnvelopeSide(const EnvelopeDiscs& e, double sign) : e_(e), sign_(sign) {
    const double x0 = e.x0(), x1 = e.x1();
    Knot a{x0, {x0, e.y[e.first]}, {}, {}}, b{x1, {x1, e.y[e.last]}, {}, {}};
    a.in = a.out = Point{0.0, 1.0};
    b.in = b.out = Point{0.0, -1.0};
    // In x: every node as the left side meets it.
    knots_.push_back(a);
    std::vector<Knot> corners;
    constexpr int grid = 200;
    std::vector<EnvelopeDiscs::Touch> at;
    std::vector<double> xs;
    for (int i = 0; i <= grid; ++i) {
      const double x = x0 + (x1 - x0) * 0.5 * (1.0 - std::cos(pi() * i / grid));
      xs.push_back(x);
      at.push_back(e.side(x, sign));
    }
    for (int i = 0; i < grid; ++i) find_corners(xs[i], at[i], xs[i + 1], at[i + 1], 0, corners);
    // A node beside each node of the spine, where the edge changes from
    // one line's discs to the next line's: an even run then stays one
    // straight curve, which whole units do not bend.
    for (std::size_t j = 1; j + 1 < e.ch->c.size(); ++j) {
      const double x = dot(e.ch->c[j] - e.o, e.u);
      if (!(x > x0 && x < x1)) continue;
      const auto [p, h] = edge(x);
      Knot k{x, p, h, h};
      const auto at_corner = std::find_if(corners.begin(), corners.end(), [&](const Knot& c) { return c.x >= x; });
      // Only between long curves: short ones are left to the fit.
      const double room = 3.0 * min_piece;
      if (length(p - a.at) < room || length(b.at - p) < room) continue;
      if (at_corner != corners.end() && length(at_corner->at - p) < room) continue;
      if (at_corner != corners.begin() && length(std::prev(at_corner)->at - p) < room) continue;
      corners.insert(at_corner, k);
    }
    // Nodes closer than whole units can hold apart would fall on one another.
    for (const Knot& k : corners) {
      if (length(k.at - knots_.back().at) >= min_piece && length(b.at - k.at) >= min_piece && k.x < x1) {
        knots_.push_back(k);
      }
    }
    knots_.push_back(b);
    corners_ = knots_.size() - 1;
    for (std::size_t k = 0; k + 1 < knots_.size(); ++k) offs_.push_back(fit(k).off);
  }

  std::size_t pieces() const { return knots_.size() - 1; }
  std::size_t least_pieces() const { return corners_; }

  // Splits in two the curve farthest from the edge among those long enough
  // to split; with `forced`, the longest when none is. False when none was
  // split (none farther than `tolerance`, or none long enough).
  bool split_worst(double tolerance, bool forced) {
    std::optional<std::size_t> worst, longest;
    for (std::size_t k = 0; k + 1 < knots_.size(); ++k) {
      const double chord = length(knots_[k + 1].at - knots_[k].at);
      if (!longest || chord > length(knots_[*longest + 1].at - knots_[*longest].at)) longest = k;
      if (chord < 2.0 * min_piece || !(offs_[k] > tolerance)) continue;
      if (!worst || offs_[k] > offs_[*worst]) worst = k;
    }
    if (!worst && forced) worst = longest;
    if (!worst) return false;
    const std::size_t k = *worst;
    const std::vector<Point> via = via_of(knots_[k].x, knots_[k + 1].x);
    // Halfway along the edge between its nodes.
    std::vector<Point> pts = via;
    pts.push_back(knots_[k + 1].at);
    std::vector<double> run{0.0};
    Point last = knots_[k].at;
    for (const Point& p : pts) {
      run.push_back(run.back() + length(p - last));
      last = p;
    }
    double x = 0.5 * (knots_[k].x + knots_[k + 1].x);
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (run[i] >= 0.5 * run.back()) {
        const double xa = i == 1 ? knots_[k].x : pts[i - 2].x, xb = pts[i - 1].x;
        const double f = run[i] > run[i - 1] ? (0.5 * run.back() - run[i - 1]) / (run[i] - run[i - 1]) : 0.5;
        x = xa + (xb - xa) * f;
        break;
      }
    }
    if (!(x > knots_[k].x && x < knots_[k + 1].x)) x = 0.5 * (knots_[k].x + knots_[k + 1].x);
    const auto [p, h] = edge(x);
    knots_.insert(knots_.begin() + static_cast<std::ptrdiff_t>(k) + 1, Knot{x, p, h, h});
    offs_[k] = fit(k).off;
    offs_.insert(offs_.begin() + static_cast<std::ptrdiff_t>(k) + 1, fit(k + 1).off);
    return true;
  }

  // The side's curves as the outline runs, appended to `path`.
  void draw(OutlinePath& path) const {
    if (sign_ > 0) {
      for (std::size_t k = 0; k + 1 < knots_.size(); ++k) {
        const CubicFit f = fit(k);
        const Knot &a = knots_[k], &b = knots_[k + 1];
        path.cubic_to(e_.world(a.at + a.out * f.hp), e_.world(b.at - b.in * f.hq), e_.world(b.at));
      }
      return;
    }
    for (std::size_t k = knots_.size() - 1; k > 0; --k) {
      const CubicFit f = fit(k - 1);
      const Knot &a = knots_[k], &b = knots_[k - 1];
      path.cubic_to(e_.world(a.at + a.out * f.hp), e_.world(b.at - b.in * f.hq), e_.world(b.at));
    }
  }

 private:
  static constexpr double pi() { return 3.14159265358979323846; }
  static constexpr double min_piece = 4.0;

  // A line touching two discs over a shallow corner between them.
  struct Bridge {
    Point from, to;
  };

  // The side's point at x and its direction there, the bridges included.
  std::pair<Point, Point> edge(double x) const {
    const EnvelopeDiscs::Touch touch = e_.side(x, sign_);
    Point p{x, touch.y};
    Point h = EnvelopeDiscs::heading(touch.c, p);
    for (const Bridge& b : bridges_) {
      if (!(x > b.from.x && x < b.to.x)) continue;
      const double y_line = b.from.y + (b.to.y - b.from.y) * (x - b.from.x) / (b.to.x - b.from.x);
      if (sign_ * (y_line - p.y) > 0.0) {
        p.y = y_line;
        h = unit(sign_ > 0 ? b.to - b.from : b.from - b.to);
      }
    }
    return {p, h};
  }

  // Points of the edge strictly between x0 and x1, closer near both.
  std::vector<Point> via_of(double x0, double x1) const {
    std::vector<Point> out;
    constexpr int count = 24;
    for (int j = 1; j < count; ++j) {
      const double x = x0 + (x1 - x0) * 0.5 * (1.0 - std::cos(pi() * j / count));
      out.push_back(edge(x).first);
    }
    return out;
  }

  // The curve between knots k and k + 1, as the outline runs it.
  CubicFit fit(std::size_t k) const {
    const Knot &a = knots_[k], &b = knots_[k + 1];
    std::vector<Point> via = via_of(a.x, b.x);
    if (sign_ > 0) return fit_through(a.at, a.out, b.at, b.in, via);
    std::reverse(via.begin(), via.end());
    return fit_through(b.at, b.out, a.at, a.in, via);
  }

  // Corners of the edge between x0 (reached by disc t0) and x1 (by t1):
  // where two circles of discs far apart along the chain cross on the edge.
  void find_corners(double x0, const EnvelopeDiscs::Touch& t0, double x1, const EnvelopeDiscs::Touch& t1, int depth,
                    std::vector<Knot>& out) {
    auto apart = [](std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) > 2; };
    if (!apart(t0.i, t1.i)) return;
    const Point ca = t0.c, cb = t1.c;
    const double ra = t0.r, rb = t1.r;
    const Point d = cb - ca;
    const double dl = length(d);
    if (dl > 1e-12) {
      const double along = (dl * dl + ra * ra - rb * rb) / (2.0 * dl), h2 = ra * ra - along * along;
      if (h2 > 0.0) {
        const Point uu = d * (1.0 / dl), nn = perp(uu);
        Point p = ca + uu * along + nn * std::sqrt(h2), q = ca + uu * along - nn * std::sqrt(h2);
        if (sign_ * q.y > sign_ * p.y) std::swap(p, q);
        const double scale = 1.0 + std::fmax(ra, rb);
        if (p.x >= x0 - 1e-9 * scale && p.x <= x1 + 1e-9 * scale) {
          const double y = e_.side(p.x, sign_).y;
          if (sign_ * (y - p.y) < 1e-6 * scale) {
            corner_at(ca, ra, cb, rb, p, out);
            return;
          }
        }
      }
    }
    if (depth >= 40 || !(x1 - x0 > 1e-9)) return;
    const double xm = 0.5 * (x0 + x1);
    const EnvelopeDiscs::Touch tm = e_.side(xm, sign_);
    find_corners(x0, t0, xm, tm, depth + 1, out);
    find_corners(xm, tm, x1, t1, depth + 1, out);
  }

  // The node where circles a (before) and b cross at p on the edge.
  void corner_at(Point ca, double ra, Point cb, double rb, Point p, std::vector<Knot>& out) {
    const Point va = p - ca, vb = p - cb;
    const double turn = angle_between(va, vb);
    constexpr double one_degree = 0.017453292519943295, twenty_degrees = 0.3490658503988659,
                     thirty_five_degrees = 0.6108652381980153;
    if (!(turn > one_degree)) return;
    // The line touching both on this side.
    const Point d = cb - ca;
    const double dl = length(d), sine = (ra - rb) / dl;
    const Point uu = d * (1.0 / dl), nn = perp(uu) * sign_;
    const Point nu = nn * std::sqrt(std::fmax(0.0, 1.0 - sine * sine)) + uu * sine;
    const Point from = ca + nu * ra, to = cb + nu * rb;
    // Under 20° the side takes that line; up to 35° too where the line
    // passes within half a unit of the corner, which whole units could
    // otherwise turn under 20°.
    const bool bridged = std::abs(sine) < 1.0 && to.x > from.x &&
                         (turn < twenty_degrees ||
                          (turn < thirty_five_degrees && std::abs(cross(unit(to - from), p - from)) <= 0.5));
    if (!bridged) {
      // The left side meets disc a first; the right side, running
      // backwards, disc b.
      const Point ha = EnvelopeDiscs::heading(ca, p), hb = EnvelopeDiscs::heading(cb, p);
      if (turn >= twenty_degrees) out.push_back(Knot{p.x, p, sign_ > 0 ? ha : hb, sign_ > 0 ? hb : ha});
      return;
    }
    bridges_.push_back({from, to});
    const Point mid = lerp(from, to, 0.5), h = unit(sign_ > 0 ? to - from : from - to);
    out.push_back(Knot{mid.x, mid, h, h});
  }

  const EnvelopeDiscs& e_;
  double sign_;
  std::vector<Knot> knots_;
  std::vector<Bridge> bridges_;
  std::size_t corners_ = 1;
  std::vector<double> offs_;
};

constexpr double envelope_tolerance = 0.25;

}  // namespace

int chain_envelope_pieces(const DiscChain& ch) {
  const std::optional<EnvelopeDiscs> e = envelope_discs(ch);
  if (!e) return 0;
  std::size_t most = 0;
  for (const double sign : {1.0, -1.0}) {
    EnvelopeSide side(*e, sign);
    while (side.pieces() < static_cast<std::size_t>(most_envelope_pieces) &&
           side.split_worst(envelope_tolerance, false)) {
    }
    most = std::max(most, side.pieces());
  }
  return static_cast<int>(most);
}

std::optional<OutlinePath> chain_envelope_path(const DiscChain& ch, int pieces) {
  const std::optional<EnvelopeDiscs> e = envelope_discs(ch);
  if (!e) return std::nullopt;
  EnvelopeSide left(*e, 1.0), right(*e, -1.0);
  const std::size_t want = static_cast<std::size_t>(std::max(pieces, 1));
  // More corners here than any master was counted for: no outline with
  // the others' nodes.
  if (left.least_pieces() > want || right.least_pieces() > want) return std::nullopt;
  while (left.pieces() < want && left.split_worst(0.0, true)) {
  }
  while (right.pieces() < want && right.split_worst(0.0, true)) {
  }
  OutlinePath path;
  path.move_to(e->world({e->x0(), e->y[e->first]}));
  left.draw(path);
  right.draw(path);
  path.close();
  return path;
}

}  // namespace tv::expansion
