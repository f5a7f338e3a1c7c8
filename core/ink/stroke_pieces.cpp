#include "core/ink/stroke_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/angle.h"
#include "core/geom/arc_length.h"
#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/ink/ink_bounds.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/stroke_expansion.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double pi = 3.14159265358979323846;
// One segment never takes more intervals than a whole stroke has samples.
constexpr double max_intervals = static_cast<double>(max_stroke_samples);

double width_param(const Node& n) { return n.w.value_or(1.0); }

double pressure_width(const Brush& b, double w) { return 2.0 * stroke_radius(b, w); }

// The full width at an end node: the taper's narrowest there.
double end_width(const Brush& b, double w) {
  const double width = pressure_width(b, w);
  return b.taper > 0.0 ? std::fmax(width * 0.08, 1.0) : width;
}

double step_of(const Brush& b) { return std::fmin(std::fmax(std::fmax(b.min, b.max) / 3.0, 5.0), 50.0); }

double min_thickness_of(const Brush& b) {
  const double smaller = std::fmin(b.min, b.max);
  if (b.nib == Nib::Round) return std::fmax(smaller, 1.0);
  return std::fmin(smaller, std::fmax(b.edge, 1.0));
}

// How far the union of the hulls may stray from the exact sweep because
// the spine between two samples is a chord (a tenth of the accuracy the
// silhouette is fitted to) and the nib a polygon (a twentieth either way:
// its facets are noise the fit must not mistake for shape).
double piece_tolerance(const Brush& b) { return 0.1 * silhouette_accuracy(step_of(b), min_thickness_of(b)); }
double nib_tolerance(const Brush& b) { return 0.5 * piece_tolerance(b); }
constexpr int max_nib_sides = 48;

struct SpineLimits {
  int depth = 10;  // halvings of each half of a curve at most
  double step = 0.0;
  double radius = 0.0;  // the largest nib radius (0 for a nib that does not turn)
  double tolerance = 0.1;
};

// Cuts [t0, t1] of a curve until each interval is at most a step long and
// the hull of its two nibs lies within the tolerance of their sweep: the
// chord's sagitta plus, for a round nib, what the disc's arc between the two
// tangent points loses to the hull's straight edge.
void sample_curve(const BezierSegment& s, double t0, Point p0, double t1, Point p1, const SpineLimits& lim,
                  int depth, std::vector<std::pair<double, Point>>& out) {
  const double tm = 0.5 * (t0 + t1);
  const Point pm = point_at(s, tm);
  bool fine = length(p1 - p0) <= lim.step;
  if (fine) {
    auto off = [&](Point q) { return length(q - nearest_on_edge(q, p0, p1)); };
    const double sag = std::fmax(off(pm), std::fmax(off(point_at(s, t0 + 0.25 * (t1 - t0))),
                                                    off(point_at(s, t0 + 0.75 * (t1 - t0)))));
    const Point d0 = derivative_at(s, t0), d1 = derivative_at(s, t1);
    const double turn = angle_between(d0, d1);
    fine = sag + lim.radius * turn * turn / 8.0 <= lim.tolerance;
  }
  if (fine || depth >= lim.depth) {
    out.emplace_back(t1, p1);
    return;
  }
  sample_curve(s, t0, p0, tm, pm, lim, depth + 1, out);
  sample_curve(s, tm, pm, t1, p1, lim, depth + 1, out);
}

// The spine on the curves themselves: every on-curve node kept exactly (a
// corner, and the stroke's last point), curves cut where they bend, lines
// every step; widths interpolated along the arc length of each segment.
std::vector<StrokeSample> spine_samples(const Contour& stroke, SpineLimits lim) {
  std::vector<StrokeSample> out;
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  // A long stroke is sampled more coarsely, measured by its control net
  // (never shorter than the curve), so that the count stays bounded.
  double net = 0.0;
  for (const ContourSegment& seg : segs) {
    for (std::size_t i = 0; i < seg.curve.order(); ++i) net += length(seg.curve.pts[i + 1] - seg.curve.pts[i]);
  }
  const double coarse = net / static_cast<double>(max_stroke_samples);
  if (std::isfinite(coarse) && coarse > lim.step) lim.step = coarse;
  // Each curve is cut at most 2·2^depth times: a stroke of many curves is
  // cut less finely per curve, so that the whole stays within bound.
  const double per_curve = static_cast<double>(max_spine_subdivisions) / (2.0 * static_cast<double>(segs.size() + 1));
  lim.depth = std::clamp(static_cast<int>(std::floor(std::log2(std::fmax(per_curve, 1.0)))), 0, lim.depth);
  if (segs.empty()) {
    for (const Node& n : stroke.nodes) {
      if (n.kind != NodeKind::Off) {
        out.push_back({n.x, n.y, width_param(n)});
        break;
      }
    }
    return out;
  }
  std::vector<std::pair<double, Point>> pts;
  for (std::size_t si = 0; si < segs.size(); ++si) {
    const BezierSegment& s = segs[si].curve;
    const double w0 = width_param(stroke.nodes[segs[si].start]);
    const double w1 = width_param(stroke.nodes[segs[si].end]);
    pts.clear();
    pts.emplace_back(0.0, s.start());
    if (s.kind == SegmentKind::Line) {
      const double n = std::ceil(length(s.end() - s.start()) / lim.step);
      const int count = n >= 1.0 && n < max_intervals ? static_cast<int>(n) : 1;
      for (int v = 1; v <= count; ++v) {
        const double t = static_cast<double>(v) / count;
        pts.emplace_back(t, lerp(s.start(), s.end(), t));
      }
    } else {
      sample_curve(s, 0.0, s.start(), 0.5, point_at(s, 0.5), lim, 0, pts);
      sample_curve(s, 0.5, point_at(s, 0.5), 1.0, s.end(), lim, 0, pts);
    }
    std::vector<double> arc(pts.size(), 0.0);
    for (std::size_t k = 1; k < pts.size(); ++k) arc[k] = arc[k - 1] + length(pts[k].second - pts[k - 1].second);
    const double len = arc.back();
    for (std::size_t k = si == 0 ? 0 : 1; k < pts.size(); ++k) {
      const double f = len > 1e-9 ? arc[k] / len : pts[k].first;
      out.push_back({pts[k].second.x, pts[k].second.y, w0 + (w1 - w0) * f});
    }
  }
  return out;
}

// The arc length at every sample, from the first.
std::vector<double> arc_lengths(const std::vector<StrokeSample>& spine) {
  std::vector<double> arc(spine.size(), 0.0);
  for (std::size_t k = 1; k < spine.size(); ++k) {
    arc[k] = arc[k - 1] + std::hypot(spine[k].x - spine[k - 1].x, spine[k].y - spine[k - 1].y);
  }
  return arc;
}

// The arc lengths where a taper's width law bends (its narrowest factor
// ends, its full width begins), so that the width is linear between samples.
// `arc` holds the spine's arc lengths and is kept up to date.
// `from` and `drawn`: where the drawn stroke begins along the spine (past
// a start cut's extension) and how long it is.
void add_taper_bends(std::vector<StrokeSample>& spine, std::vector<double>& arc, const Brush& brush, double from,
                     double drawn) {
  if (!(brush.taper > 0.0) || spine.size() < 2) return;
  const double bends[] = {from + 0.08 * brush.taper, from + brush.taper, from + drawn - brush.taper,
                          from + drawn - 0.08 * brush.taper};
  std::vector<StrokeSample> out;
  out.reserve(spine.size() + 4);
  out.push_back(spine[0]);
  for (std::size_t k = 1; k < spine.size(); ++k) {
    for (double b : bends) {
      if (b > arc[k - 1] + 1e-6 && b < arc[k] - 1e-6) {
        const double f = (b - arc[k - 1]) / (arc[k] - arc[k - 1]);
        const StrokeSample& p = spine[k - 1];
        const StrokeSample& q = spine[k];
        out.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.w + (q.w - p.w) * f});
      }
    }
    out.push_back(spine[k]);
  }
  if (out.size() != spine.size()) arc = arc_lengths(out);
  spine = std::move(out);
}

}  // namespace

std::vector<std::size_t> on_curve_indices(const Contour& stroke) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < stroke.nodes.size(); ++i) {
    if (stroke.nodes[i].kind != NodeKind::Off) out.push_back(i);
  }
  return out;
}

std::vector<StrokeSample> resample_samples(std::span<const StrokeSample> samples, double step) {
  std::vector<StrokeSample> out;
  if (samples.empty()) return out;
  // A long spine is sampled more coarsely rather than without end: the
  // count stays within max_stroke_samples, whatever the length.
  double total = 0.0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double d = std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
    if (std::isfinite(d)) total += d;
  }
  const double limit = total / static_cast<double>(max_stroke_samples - 2);
  if (!(step >= limit)) step = std::isfinite(limit) && limit > 0.0 ? limit : total;
  if (!(step > 0.0)) step = 1.0;
  out.reserve(std::min(samples.size(), max_stroke_samples));
  out.push_back(samples[0]);
  double carried = 0.0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const StrokeSample& p = samples[i - 1];
    const StrokeSample& q = samples[i];
    const double d = std::hypot(q.x - p.x, q.y - p.y);
    if (!(d >= 1e-9) || !std::isfinite(d)) continue;
    double e = step - carried;
    while (e <= d) {
      const double f = e / d;
      out.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.w + (q.w - p.w) * f});
      e += step;
    }
    carried = d - (e - step);
  }
  // The stroke's end is inked where it is drawn: a last sample close to it
  // gives way to it rather than leave the end short.
  const StrokeSample& last = samples.back();
  const StrokeSample& emitted = out.back();
  if (std::hypot(last.x - emitted.x, last.y - emitted.y) > 0.25 * step || out.size() == 1) {
    out.push_back(last);
  } else {
    out.back() = last;
  }
  return out;
}

std::vector<double> sample_widths(std::span<const StrokeSample> samples, std::span<const double> arc,
                                  double total, const Brush& brush) {
  std::vector<double> out;
  out.reserve(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    double width = pressure_width(brush, samples[k].w);
    if (brush.taper > 0.0 && total > 0.0) {
      double f = std::fmin(arc[k] / brush.taper, (total - arc[k]) / brush.taper);
      f = std::fmin(std::fmax(f, 0.08), 1.0);
      width = std::fmax(width * f, 1.0);
    }
    out.push_back(width);
  }
  return out;
}

namespace {

// The unit directions of a round nib's n vertices, from angle 0 counter-
// clockwise; a stroke's nibs of one side count share them.
std::vector<Point> nib_directions(int n) {
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * pi * i / n;
    out.push_back(Point{std::cos(a), std::sin(a)});
  }
  return out;
}

// The nib polygon; `directions` gives a round nib's vertex directions for
// the side counts met before, and learns the others.
std::vector<Point> place_nib(const Brush& brush, double x, double y, double width,
                             std::vector<std::vector<Point>>& directions) {
  const Point c{x, y};
  if (brush.nib == Nib::Broad) {
    const double a = brush.angle * pi / 180.0;
    const Point h = Point{std::cos(a), std::sin(a)} * (width / 2.0);
    const double t = std::fmax(brush.edge, 1.0) / 2.0;
    const Point m = Point{-h.y, h.x} * (t / std::fmax(length(h), 1e-9));
    return {c - h - m, c + h - m, c + h + m, c - h + m};
  }
  const double r = std::fmax(width / 2.0, 0.5);
  // Sides about 12 units long, and enough of them that the polygon, whose
  // sides straddle the circle (vertices as far outside it as the middles of
  // the sides are inside), stays within the nib tolerance of the disc.
  double count = std::round(2.0 * pi * r / 12.0);
  const double fine = pi / std::acos(1.0 / (1.0 + 2.0 * nib_tolerance(brush) / r));
  if (fine > count) count = std::ceil(fine);
  // A nib 6 to 16 units across (the thin end of a brush that keeps a round
  // cap) turns by less than a corner between sides, so that its cap is
  // fitted as a curve, not a fan of short lines; a thinner one ends in a
  // point the fit sharpens into a corner anyway.
  const double fewest = r >= 3.0 && r < 8.0 ? 16.0 : 8.0;
  count = std::clamp(std::isnan(count) ? fewest : count, fewest, static_cast<double>(max_nib_sides));
  const int n = static_cast<int>(count);
  const double reach = r * 0.5 * (1.0 + 1.0 / std::cos(pi / n));
  if (directions.size() <= static_cast<std::size_t>(n)) directions.resize(static_cast<std::size_t>(n) + 1);
  std::vector<Point>& unit = directions[static_cast<std::size_t>(n)];
  if (unit.empty()) unit = nib_directions(n);
  std::vector<Point> out;
  out.reserve(unit.size());
  for (Point d : unit) out.push_back(c + d * reach);
  return out;
}

bool hull_order(Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

// The monotone chains over points already in hull order.
std::vector<Point> hull_of_sorted(const std::vector<Point>& pts) {
  std::vector<Point> u;
  u.reserve(pts.size());
  for (Point p : pts) {
    if (!u.empty() && std::abs(p.x - u.back().x) < 1e-9 && std::abs(p.y - u.back().y) < 1e-9) continue;
    u.push_back(p);
  }
  if (u.size() <= 2) return u;
  std::vector<Point> hull;
  hull.reserve(u.size() * 2);
  auto chain = [&](auto begin, auto end) {
    const std::size_t base = hull.size();
    for (auto it = begin; it != end; ++it) {
      while (hull.size() >= base + 2 &&
             cross(hull.back() - hull[hull.size() - 2], *it - hull[hull.size() - 2]) <= 0.0) {
        hull.pop_back();
      }
      hull.push_back(*it);
    }
    hull.pop_back();  // each chain's last point starts the other one
  };
  chain(u.begin(), u.end());
  chain(u.rbegin(), u.rend());
  return hull;
}

}  // namespace

std::vector<Point> nib_polygon(const Brush& brush, double x, double y, double width) {
  std::vector<std::vector<Point>> directions;
  return place_nib(brush, x, y, width, directions);
}

std::vector<Point> convex_hull(std::vector<Point> pts) {
  if (pts.size() < 2) return pts;
  std::sort(pts.begin(), pts.end(), hull_order);
  return hull_of_sorted(pts);
}

namespace {

// A cut's end zone: a nib whose centre lies within `zone` of the end along
// the spine (the extension beyond the end counts as the end itself) is one
// the end sweeps, and what it leaves beyond the cut line goes. Ink farther
// in stays wherever it lies: a spine whose handles overshoot its end, or
// that comes back across its own end, keeps its stroke.
struct CutZone {
  bool at_end = false;
  double extension = 0.0;  // the spine's straight run past the end node
  double zone = 0.0;
  // The length of the stroke as drawn, between its end nodes: the run past
  // the other end lies as far from this one as that end node.
  double drawn = 0.0;
};

// How far from its end a nib centre is, along the spine, for this cut.
double end_gap(const CutZone& z, const std::vector<double>& arc, std::size_t k) {
  const double from_end = z.at_end ? arc.back() - arc[k] : arc[k];
  return std::fmin(std::fmax(from_end - z.extension, 0.0), z.drawn);
}

// The cut's rectangle reaches as far along the cut line and beyond it as
// the nibs of its end zone: it covers what they reached beyond the line
// before the pieces were clipped there.
void size_cut(StrokeCap& cut, const std::vector<std::vector<Point>>& nibs, const std::vector<bool>& in_zone) {
  double along = 0.0;
  double beyond = 0.0;
  for (std::size_t i = 0; i < nibs.size(); ++i) {
    if (!in_zone[i]) continue;
    for (Point v : nibs[i]) {
      const double s = dot(v - cut.at, cut.outward);
      along = std::fmax(along, std::abs(dot(v - cut.at, cut.along)));
      if (s > 0.0) beyond = std::fmax(beyond, s);
    }
  }
  cut.half_length = along + 2.0;
  cut.depth = beyond + 2.0;
}

// The convex polygon without what lies beyond the cut line.
std::vector<Point> clip_to_cut(const std::vector<Point>& poly, const StrokeCap& cut) {
  std::vector<Point> out;
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = poly[i], b = poly[(i + 1) % n];
    const double sa = dot(a - cut.at, cut.outward), sb = dot(b - cut.at, cut.outward);
    if (sa <= 0.0) out.push_back(a);
    if ((sa <= 0.0) != (sb <= 0.0)) out.push_back(a + (b - a) * (sa / (sa - sb)));
  }
  return out;
}

// Whether every node of the stroke lies on the line from its first node to
// its last, in order along it: one straight run.
bool runs_straight(const Contour& stroke) {
  if (stroke.nodes.size() < 2) return false;
  const Point a{stroke.nodes.front().x, stroke.nodes.front().y};
  const Point d = Point{stroke.nodes.back().x, stroke.nodes.back().y} - a;
  const double l = length(d);
  if (!(l > 1e-6)) return false;
  double along = 0.0;
  for (const Node& n : stroke.nodes) {
    const Point v = Point{n.x, n.y} - a;
    const double t = dot(v, d) / l;
    if (!(std::abs(cross(v, d)) / l < 1e-6) || t < along - 1e-6) return false;
    along = std::fmax(along, t);
  }
  return true;
}

// The longest straight flank of the taper at either end of a straight run:
// a round nib that narrows by k units of radius for each unit it moves
// leaves a flank at asin(k) to the spine, as long as the taper's part that
// narrows (all but its tip, 8 %) times cos(asin(k)); none when k is 1 or
// more and the tip too stays inside the nib, which hides the taper in the
// nib's end.
double taper_flank(const Contour& stroke, const Brush& brush) {
  const std::vector<std::size_t> on = on_curve_indices(stroke);
  double longest = 0.0;
  if (on.empty()) return longest;
  for (std::size_t i : {on.front(), on.back()}) {
    const Node& n = stroke.nodes[i];
    const double r = stroke_radius(brush, n.w && std::isfinite(*n.w) ? n.w : std::nullopt);
    if (0.92 * r >= brush.taper) continue;
    const double k = std::fmin(r / brush.taper, 1.0);
    longest = std::fmax(longest, 0.92 * brush.taper * std::sqrt(std::fmax(1.0 - k * k, 0.0)));
  }
  return longest;
}

}  // namespace

StrokePieces build_stroke_pieces(const Contour& given, const Brush& given_brush) {
  StrokePieces out;
  if (!stroke_is_inkable(given)) return out;
  const Contour stroke = bounded_stroke(given);
  const Brush brush = bounded_brush(given_brush);
  out.step = step_of(brush);
  out.min_thickness = min_thickness_of(brush);
  // Along a straight run, a taper hidden in the nib's end leaves its ends
  // round, and its sides lines as without one; a short flank, too short to
  // be kept as a line itself, leaves them lines as well. A longer flank
  // would be a line at a slope that the curves beside it cannot meet
  // smoothly on whole units.
  out.straight_sides = brush.nib == Nib::Round &&
                       (!(brush.taper > 0.0) ||
                        (runs_straight(stroke) &&
                         taper_flank(stroke, brush) < shortest_straight_side(out.step, out.min_thickness)));
  SpineLimits lim;
  lim.step = out.step;
  lim.tolerance = piece_tolerance(brush);
  if (brush.nib == Nib::Round) lim.radius = 0.5 * std::fmax(pressure_width(brush, 0.0), pressure_width(brush, 1.0));
  std::vector<StrokeSample> samples = spine_samples(stroke, lim);

  const std::vector<std::size_t> on = on_curve_indices(stroke);
  std::vector<CutZone> zones;
  if (on.size() >= 2 && samples.size() >= 2) {
    for (bool at_end : {true, false}) {
      const std::size_t ei = at_end ? on.back() : on.front();
      const Node& e = stroke.nodes[ei];
      if (!e.cap) continue;
      const Point ep{e.x, e.y};
      std::optional<Point> from;
      if (at_end) {
        for (std::size_t k = ei; k-- > 0;) {
          const Point q{stroke.nodes[k].x, stroke.nodes[k].y};
          if (length(ep - q) >= 1e-9) {
            from = q;
            break;
          }
        }
      } else {
        for (std::size_t k = ei + 1; k < stroke.nodes.size(); ++k) {
          const Point q{stroke.nodes[k].x, stroke.nodes[k].y};
          if (length(ep - q) >= 1e-9) {
            from = q;
            break;
          }
        }
      }
      if (!from) continue;
      const Point u = (ep - *from) * (1.0 / length(ep - *from));
      const double theta = *e.cap * pi / 180.0;
      const double s = std::sin(theta), c = std::cos(theta);
      const Point outward = s * u.x > c * u.y ? Point{s, -c} : Point{-s, c};
      if (dot(outward, u) < 0.17) continue;
      // A taper narrows the stroke to its tip at the end node, and the run
      // past it keeps the tip's width.
      const double r = end_width(brush, e.w.value_or(1.0)) * 0.5;
      // The spine runs on until the nib's far side has crossed the cut line
      // too: a slanted cut meets the band's far edge r·cot(angle) further.
      const double reach = brush.nib == Nib::Broad ? std::hypot(r, std::fmax(brush.edge, 1.0) / 2.0) : r;
      const double slant = std::abs(dot(u, Point{c, s})) / dot(outward, u);
      const double ext = std::fmax(1.5 * r + 2.0, reach * (slant + 1.0) + 2.0);
      const StrokeSample extra{e.x + u.x * ext, e.y + u.y * ext, e.w.value_or(1.0)};
      if (at_end) {
        samples.push_back(extra);
      } else {
        samples.insert(samples.begin(), extra);
      }
      out.cuts.push_back({ep, {c, s}, outward, 3.0 * r + 10.0, 1.15 * r + 3.0});
      // Over this length of a straight spine the nib crosses the cut line.
      zones.push_back({at_end, ext, reach * (1.0 + 1.0 / dot(outward, u)) + 2.0});
    }
  }
  if (samples.empty()) return out;

  std::vector<StrokeSample> spine = std::move(samples);
  std::vector<double> arc = arc_lengths(spine);
  // The taper narrows the stroke as drawn, towards its end nodes: a run on
  // past a cut end is not part of its length.
  double from = 0.0, past = 0.0;
  for (const CutZone& z : zones) (z.at_end ? past : from) = z.extension;
  const double drawn = std::fmax(arc.back() - from - past, 0.0);
  for (CutZone& z : zones) z.drawn = drawn;
  add_taper_bends(spine, arc, brush, from, drawn);
  if (spine.size() > max_stroke_samples) {
    spine = resample_samples(spine, out.step);
    arc = arc_lengths(spine);
  }
  // A sample where each end zone begins, so that the pieces part there.
  for (const CutZone& z : zones) {
    const double from_start = z.at_end ? arc.back() - z.extension - z.zone : z.extension + z.zone;
    const auto at = std::upper_bound(arc.begin(), arc.end(), from_start);
    if (at == arc.begin() || at == arc.end()) continue;
    const std::size_t k = static_cast<std::size_t>(at - arc.begin());
    const double f = (from_start - arc[k - 1]) / (arc[k] - arc[k - 1]);
    if (!(f > 1e-9 && f < 1.0 - 1e-9)) continue;
    const StrokeSample& a = spine[k - 1];
    const StrokeSample& b = spine[k];
    spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(k),
                 StrokeSample{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.w + (b.w - a.w) * f});
    arc.insert(arc.begin() + static_cast<std::ptrdiff_t>(k), from_start);
  }
  std::vector<double> along(arc.size());
  for (std::size_t k = 0; k < arc.size(); ++k) along[k] = arc[k] - from;
  const std::vector<double> widths = sample_widths(spine, along, drawn, brush);
  std::vector<std::vector<Point>> nibs, directions;
  nibs.reserve(spine.size());
  for (std::size_t k = 0; k < spine.size(); ++k) {
    nibs.push_back(place_nib(brush, spine[k].x, spine[k].y, widths[k], directions));
  }
  // in_zone[c][k]: nib k is swept by the end of cut c.
  std::vector<std::vector<bool>> in_zone(out.cuts.size(), std::vector<bool>(nibs.size(), false));
  for (std::size_t c = 0; c < out.cuts.size(); ++c) {
    for (std::size_t k = 0; k < nibs.size(); ++k) in_zone[c][k] = end_gap(zones[c], arc, k) < zones[c].zone - 1e-9;
    size_cut(out.cuts[c], nibs, in_zone[c]);
  }
  // The hull of nibs first..last, clipped at the cut of every end zone it
  // reaches.
  auto clipped = [&](std::vector<Point> hull, std::size_t first, std::size_t last) {
    for (std::size_t c = 0; c < out.cuts.size() && hull.size() > 2; ++c) {
      bool reaches = false;
      for (std::size_t k = first; k <= last && !reaches; ++k) reaches = in_zone[c][k];
      if (reaches) hull = clip_to_cut(hull, out.cuts[c]);
    }
    return hull;
  };

  auto append = [&](const std::vector<Point>& hull) {
    if (hull.size() <= 2) return;
    out.pieces.move_to(hull[0]);
    for (std::size_t i = 1; i < hull.size(); ++i) out.pieces.line_to(hull[i]);
    out.pieces.close();
  };
  for (std::size_t k = 0; k + 1 < nibs.size(); ++k) out.work += nibs[k].size() + 3;
  if (nibs.size() == 1) {
    append(clipped(convex_hull(nibs[0]), 0, 0));
    out.work = out.pieces.elements.size();
    return out;
  }
  // Nibs whose centres run straight and whose widths change evenly make one
  // hull together, which is their sweep within the tolerance: a stem is one
  // piece rather than one per step, and the union has less to do.
  const double tol = lim.tolerance;
  auto straight = [&](std::size_t i, std::size_t j) {
    const Point a{spine[i].x, spine[i].y}, b{spine[j].x, spine[j].y};
    const double span = arc[j] - arc[i];
    if (!(span > 0.0)) return false;
    for (std::size_t k = i + 1; k < j; ++k) {
      const Point c{spine[k].x, spine[k].y};
      if (length(c - nearest_on_edge(c, a, b)) > tol) return false;
      const double f = (arc[k] - arc[i]) / span;
      if (std::abs(widths[k] - (widths[i] + (widths[j] - widths[i]) * f)) > tol) return false;
    }
    return true;
  };
  // A hull ends where an end zone begins or ends: only the zone is
  // clipped. (A hull that wrapped the zone's last nib and the straight run
  // after it would be clipped whole, taking the ink of a spine that comes
  // back near its end.)
  auto zoned = [&](std::size_t k) {
    unsigned bits = 0;
    for (std::size_t c = 0; c < in_zone.size(); ++c) bits |= in_zone[c][k] ? 1u << c : 0u;
    return bits;
  };
  // Each nib is sorted once; a hull merges the sorted nibs it wraps.
  std::vector<std::vector<Point>> sorted = nibs;
  for (std::vector<Point>& nib : sorted) std::sort(nib.begin(), nib.end(), hull_order);
  std::vector<Point> group, merged;
  for (std::size_t i = 0; i + 1 < nibs.size();) {
    std::size_t j = i + 1;
    while (j + 1 < nibs.size() && j - i < 64 && straight(i, j + 1) && zoned(j + 1) == zoned(j) && zoned(j) == zoned(i)) {
      ++j;
    }
    group = sorted[i];
    for (std::size_t k = i + 1; k <= j; ++k) {
      merged.resize(group.size() + sorted[k].size());
      std::merge(group.begin(), group.end(), sorted[k].begin(), sorted[k].end(), merged.begin(), hull_order);
      std::swap(group, merged);
    }
    append(clipped(hull_of_sorted(group), i, j));
    i = j;
  }
  return out;
}

OutlinePath cut_rectangles(std::span<const StrokeCap> cuts) {
  OutlinePath rects;
  for (const StrokeCap& c : cuts) {
    // Every rectangle runs counter-clockwise, so that where two overlap
    // (cuts leaning towards each other) they still cover under the
    // non-zero rule rather than cancel.
    const Point along = cross(c.along, c.outward) >= 0.0 ? c.along : -c.along;
    const Point a = c.at - along * c.half_length;
    const Point b = c.at + along * c.half_length;
    rects.move_to(a);
    rects.line_to(b);
    rects.line_to(b + c.outward * c.depth);
    rects.line_to(a + c.outward * c.depth);
    rects.close();
  }
  return rects;
}

}  // namespace tv
