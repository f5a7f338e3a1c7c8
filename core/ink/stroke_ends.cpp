#include "core/ink/stroke_ends.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"
#include "core/ink/stroke_expansion.h"

namespace tv::expansion {
namespace {

// The parameter of the point of a cubic nearest p.
double nearest_param(const BezierSegment& c, Point p) {
  constexpr int steps = 64;
  double best = 0.0, best_d = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    const double d = length(point_at(c, t) - p);
    if (d < best_d) {
      best_d = d;
      best = t;
    }
  }
  double lo = std::fmax(best - 1.0 / steps, 0.0), hi = std::fmin(best + 1.0 / steps, 1.0);
  for (int it = 0; it < 60; ++it) {
    const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
    if (length(point_at(c, a) - p) < length(point_at(c, b) - p)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  return 0.5 * (lo + hi);
}


// The handles of c, its ends kept, fitted by least squares to `target`,
// target[q] standing at parameter u[q].
void fit_inner_handles(Cubic& c, std::span<const Point> target, std::span<const double> u) {
  double a11 = 0.0, a12 = 0.0, a22 = 0.0;
  Point r1{}, r2{};
  for (std::size_t q = 0; q < target.size(); ++q) {
    const double t = u[q], v = 1.0 - t;
    const double b0 = v * v * v, b1 = 3.0 * v * v * t, b2 = 3.0 * v * t * t, b3 = t * t * t;
    const Point rest = target[q] - c[0] * b0 - c[3] * b3;
    a11 += b1 * b1;
    a12 += b1 * b2;
    a22 += b2 * b2;
    r1 = r1 + rest * b1;
    r2 = r2 + rest * b2;
  }
  const double det = a11 * a22 - a12 * a12;
  if (std::abs(det) > 1e-12) {
    c[1] = (r1 * a22 - r2 * a12) * (1.0 / det);
    c[2] = (r2 * a11 - r1 * a12) * (1.0 / det);
  }
}

}  // namespace

// Half a disc from a to b about p, as two cubics. Where a side meets the
// cap on a corner short of a (`from`) or of b (`to`), the cap starts or
// ends there: the part of its cubic from that corner on.
void round_cap(OutlinePath& path, Point p, Point u, Point a, Point b, double r, std::optional<Point> from,
               std::optional<Point> to) {
  const double k = 0.5523 * r;
  const Point tip = p + r * u;
  BezierSegment first = BezierSegment::cubic(a, a + k * u, tip + (a - p) * (k / r), tip);
  BezierSegment second = BezierSegment::cubic(tip, tip + (b - p) * (k / r), b + k * u, b);
  // Sides that meet the disc off its normal (the radius growing or
  // shrinking into the end) leave it more or less than half of it: each
  // half is then the arc from its side to the tip.
  const Point across = unit(b - a);
  const bool on_circle = std::abs(length(a - p) - r) < 1e-6 * r && std::abs(length(b - p) - r) < 1e-6 * r;
  if (on_circle && (std::abs(dot(a - p, u)) > 1e-9 * r || std::abs(dot(b - p, u)) > 1e-9 * r) && length(b - a) > 1e-9) {
    auto arc = [&](Point from_pt, Point to_pt, Point from_dir, Point to_dir) {
      const double angle = std::acos(std::clamp(dot(from_pt - p, to_pt - p) / (r * r), -1.0, 1.0));
      const double h = 4.0 / 3.0 * std::tan(angle / 4.0) * r;
      return BezierSegment::cubic(from_pt, from_pt + from_dir * h, to_pt - to_dir * h, to_pt);
    };
    // Along the circle from a through the tip to b.
    auto along = [&](Point q) {
      Point t = perp((q - p) * (1.0 / r));
      return dot(t, across) > 0.0 ? t : t * -1.0;
    };
    const Point at_a = dot(along(a), u) >= 0.0 ? along(a) : along(a) * -1.0;
    const Point at_b = dot(along(b), u) <= 0.0 ? along(b) : along(b) * -1.0;
    first = arc(a, tip, at_a, across);
    second = arc(tip, b, across, at_b);
  }
  if (from) {
    first = subsegment(first, nearest_param(first, *from), 1.0);
    first.pts[0] = *from;
  }
  if (to) {
    second = subsegment(second, 0.0, nearest_param(second, *to));
    second.pts[3] = *to;
  }
  path.cubic_to(first.pts[1], first.pts[2], first.pts[3]);
  path.cubic_to(second.pts[1], second.pts[2], second.pts[3]);
}

// The cut at one end, when its cap is present and steep enough: the normal m.
std::optional<Point> cut_normal(const Node& node, Point u) {
  if (!node.cap) return std::nullopt;
  const double theta = *node.cap * 0.017453292519943295;
  const double s = std::sin(theta), c = std::cos(theta);
  const Point m = u.x * s > u.y * c ? Point{s, -c} : Point{-s, c};
  if (!(dot(m, u) >= 0.17)) return std::nullopt;
  return m;
}

namespace {

// The direction a cut end runs on along: from the nearest node of the
// section that is not the end node (its last handle, or the node before)
// to the end node.
std::optional<Point> run_on_direction(const Contour& section, std::size_t end, bool at_end) {
  const Point e = pos(section.nodes[end]);
  const std::size_t n = section.nodes.size();
  for (std::size_t step = 1; step < n; ++step) {
    if (at_end ? step > end : end + step >= n) break;
    const Point q = pos(section.nodes[at_end ? end - step : end + step]);
    if (length(e - q) >= 1e-9) return unit(e - q);
  }
  return std::nullopt;
}

}  // namespace

SectionEnds section_ends(const Contour& section, const std::vector<ContourSegment>& segs, const Side& sides,
                         unsigned cuts) {
  SectionEnds out;
  const Node& end_node = section.nodes[segs.back().end];
  const Node& start_node = section.nodes[segs.front().start];
  out.l = sides.left_end.value_or(sides.left.back()[3]);
  out.r = sides.right_end.value_or(sides.right.back()[3]);
  out.l0 = sides.left_start.value_or(sides.left.front()[0]);
  out.r0 = sides.right_start.value_or(sides.right.front()[0]);
  out.e = pos(end_node);
  out.s = pos(start_node);
  out.ue = unit(perp(out.r - out.l));
  const Point d = out.r0 - out.l0;
  out.us = unit(Point{d.y, -d.x});
  out.ce = run_on_direction(section, segs.back().end, true).value_or(out.ue);
  out.cs = run_on_direction(section, segs.front().start, false).value_or(out.us);
  if (cuts & end_cut_bit) out.end_m = cut_normal(end_node, out.ce);
  if (cuts & start_cut_bit) out.start_m = cut_normal(start_node, out.cs);
  if (out.end_m && out.start_m) {
    // The cut lines run along perp(m); they cross unless parallel.
    const Point a = perp(*out.end_m), b = perp(*out.start_m);
    const double den = cross(a, b);
    if (std::abs(den) > 1e-9) out.apex = out.e + a * (cross(out.s - out.e, b) / den);
  }
  if (out.apex) {
    constexpr int per_segment = 32;
    for (const ContourSegment& seg : segs) {
      for (int k = out.spine.empty() ? 0 : 1; k <= per_segment; ++k) {
        const Point x = point_at(seg.curve, static_cast<double>(k) / per_segment);
        out.spine_arc.push_back(out.spine.empty() ? 0.0 : out.spine_arc.back() + length(x - out.spine.back()));
        out.spine.push_back(x);
      }
    }
  }
  return out;
}

namespace {

// How far along the stroke the nib crosses a cut line whose normal m
// meets the end direction u, for radius r: the end's own reach.
double cut_reach(double r, Point m, Point u) { return r * (1.0 + 1.0 / std::fmax(dot(m, u), 0.17)) + 2.0; }

}  // namespace

// The sides that keep no point, judged on the sides as drawn before any
// clipping: a point goes when it lies beyond a cut line within that end's
// reach along the spine (the spine's point nearest it). Where both cut
// lines lean across the counter, a side that dips beyond them in the
// middle of the stroke, far from either end, keeps its ink there.
GoneSides gone_sides(const SectionEnds& ends, const Side& sides) {
  if (!ends.apex || ends.spine.empty()) return 0;
  const double total = ends.spine_arc.back();
  // The radius at each end, from its sides' ends.
  const double reach_s = cut_reach(0.5 * length(ends.l0 - ends.r0), *ends.start_m, ends.cs);
  const double reach_e = cut_reach(0.5 * length(ends.l - ends.r), *ends.end_m, ends.ce);
  auto arc_of = [&](Point x) {
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ends.spine.size(); ++i) {
      const double d = length(ends.spine[i] - x);
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    return ends.spine_arc[best];
  };
  GoneSides out = 0;
  for (int k = 0; k < 2; ++k) {
    bool kept = false;
    for (const Cubic& c : k == 0 ? sides.left : sides.right) {
      const BezierSegment seg = segment_of(c);
      for (int i = 0; i <= 16 && !kept; ++i) {
        const Point x = point_at(seg, i / 16.0);
        const double a = arc_of(x);
        const bool past_end = a >= total - reach_e && dot(*ends.end_m, x - ends.e) > 0.0;
        const bool past_start = a <= reach_s && dot(*ends.start_m, x - ends.s) > 0.0;
        kept = !past_end && !past_start;
      }
    }
    if (!kept) out |= 1u << k;
  }
  // Both sides gone is no stroke the cuts leave: drawn as before.
  return out == 3u ? 0u : out;
}

namespace {

// The section's spine sampled a unit and a half apart or closer, with the
// nib's radius and the length along the spine at each sample: the nibs a
// cut's ink is judged against.
struct SpineSweep {
  std::vector<Point> c;
  std::vector<double> r, arc;
};

SpineSweep spine_sweep(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush) {
  SpineSweep out;
  for (const ContourSegment& seg : segs) {
    const BezierSegment& g = seg.curve;
    const bool line = g.kind == SegmentKind::Line;
    const BezierSegment cubic =
        line ? BezierSegment::cubic(g.pts[0], lerp(g.pts[0], g.pts[1], 1.0 / 3.0), lerp(g.pts[0], g.pts[1], 2.0 / 3.0),
                                    g.pts[1])
             : to_cubic(g);
    const RadiusLaw law = radius_law(brush, section.nodes[seg.start].w, section.nodes[seg.end].w, cubic, line);
    double net = 0.0;
    for (std::size_t k = 0; k < 3; ++k) net += length(cubic.pts[k + 1] - cubic.pts[k]);
    const double steps = std::ceil(net / 1.5);
    const int n = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 4.0, 512.0)) : 4;
    for (int k = out.c.empty() ? 0 : 1; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      const Point x = point_at(cubic, t);
      out.arc.push_back(out.c.empty() ? 0.0 : out.arc.back() + length(x - out.c.back()));
      out.c.push_back(x);
      out.r.push_back(law.at(t));
    }
  }
  return out;
}

// One cut line at one end of a section, with the nibs of its end's reach.
struct CutLine {
  Point p, m, u;
  double reach = 0.0;  // along the spine from the end: the nibs the cut clips
  bool at_end = true;
  std::size_t middle_from = 0, middle_to = 0;  // the samples of the nibs it leaves whole
  double near = 0.0;  // how far from p the clipped nibs reach
  // Only what the end's own nibs hold is taken (a cut met by a section it
  // does not end, whose own cut's run past its end is no nib of this one).
  bool in_end_nibs = false;
};

CutLine cut_line(const SpineSweep& sw, Point p, Point m, Point u, double reach, bool at_end) {
  CutLine out{p, m, u, reach, at_end};
  const double total = sw.arc.empty() ? 0.0 : sw.arc.back();
  double widest = 0.0;
  out.middle_from = 0;
  out.middle_to = sw.c.size();
  for (std::size_t k = 0; k < sw.c.size(); ++k) {
    const double from_end = at_end ? total - sw.arc[k] : sw.arc[k];
    if (from_end < reach) {
      widest = std::fmax(widest, sw.r[k]);
      if (at_end) {
        out.middle_to = std::min(out.middle_to, k);
      } else {
        out.middle_from = k + 1;
      }
    }
  }
  out.near = reach + widest + 2.0;
  return out;
}

// Whether a side's point lies in what the cut takes away: beyond its line,
// near enough to be swept by the end's own nibs, and in none of the nibs
// of the stroke's middle (farther along it than the end's reach), whose
// ink stays wherever it lies.
bool taken(const CutLine& cut, const SpineSweep& sw, Point x) {
  if (!(dot(cut.m, x - cut.p) > 1e-6) || length(x - cut.p) > cut.near) return false;
  constexpr double slack = 0.5;  // the sides' own distance from the sweep's edge
  if (cut.in_end_nibs) {
    const std::size_t from = cut.at_end ? cut.middle_to : 0, to = cut.at_end ? sw.c.size() : cut.middle_from;
    bool held = false;
    for (std::size_t k = from; k < to && !held; ++k) held = length(x - sw.c[k]) <= sw.r[k] + 2.0 * slack;
    if (!held) return false;
  }
  for (std::size_t k = cut.middle_from; k < cut.middle_to; ++k) {
    if (length(x - sw.c[k]) <= sw.r[k] + slack) return false;
  }
  return true;
}

// Where a clipped side ends, and the point of the cut line the outline
// goes on to from there (the same point when the side ends on the line):
// straight, or along the arc of the middle's nib whose edge the side
// leaves there (`arc`, with its handles from `end`).
struct SideCut {
  Point end, onto;
  bool arc = false;
  Point h1, h2;
  std::size_t spent = 0;  // the outer pieces shrunk onto `end`, which nothing draws
};

// The way on from a side's end that lies beyond the cut line, in the ink
// of the stroke's middle: round the edge of the middle's nib it lies on,
// in the direction the side was heading (`ahead`), to the cut line.
void round_onto_line(SideCut& out, const CutLine& cut, const SpineSweep& sw, Point ahead) {
  const Point q = out.end;
  out.onto = q - cut.m * dot(cut.m, q - cut.p);
  if (cut.middle_from >= cut.middle_to || !(length(ahead) > 1e-9)) return;
  // The middle's last nib towards the end: the side leaves its edge there.
  const std::size_t last = cut.at_end ? cut.middle_to - 1 : cut.middle_from;
  const Point c = sw.c[last];
  const double r = sw.r[last];
  const double d = dot(cut.m, c - cut.p);
  if (!(std::abs(length(q - c) - r) < 2.0) || !(r > 1e-6) || std::abs(d) >= r) return;
  const double sense = cross(q - c, ahead) >= 0.0 ? 1.0 : -1.0;
  const Point a = perp(cut.m), base = c - cut.m * d;
  const double half = std::sqrt(r * r - d * d);
  double turn = std::numeric_limits<double>::infinity();
  Point x = out.onto;
  for (double side : {1.0, -1.0}) {
    const Point y = base + a * (side * half);
    double ang = sense * std::atan2(cross(q - c, y - c), dot(q - c, y - c));
    if (ang < 0.0) ang += 2.0 * 3.14159265358979323846;
    if (ang < turn) {
      turn = ang;
      x = y;
    }
  }
  // Past a quarter turn and a half the nib's edge is no longer what
  // bounds the ink there.
  if (!(turn < 0.75 * 3.14159265358979323846)) return;
  const double h = 4.0 / 3.0 * std::tan(turn / 4.0) * r;
  out.onto = x;
  out.arc = true;
  out.h1 = q + perp(unit(q - c)) * (sense * h);
  out.h2 = x - perp(unit(x - c)) * (sense * h);
}

// A piece the cut takes part of, drawn as near as one curve can to itself
// with what the cut takes pressed onto the line: its ends go onto the line
// where the cut takes them and `movable` lets them, its handles are fitted
// to that. `start`, when given, is where the piece now starts (its
// neighbour's end, moved). Whether the cut takes any of it.
bool press_onto_cut(Cubic& c, const CutLine& cut, const SpineSweep& sw, std::array<bool, 2> movable,
                    std::optional<Point> start = std::nullopt) {
  constexpr int fit_samples = 32;
  std::array<Point, fit_samples + 1> target;
  bool any = false;
  for (int q = 0; q <= fit_samples; ++q) {
    const Point x = point_at(segment_of(c), static_cast<double>(q) / fit_samples);
    const bool gone = taken(cut, sw, x);
    any = any || gone;
    target[static_cast<std::size_t>(q)] = gone ? x - cut.m * dot(cut.m, x - cut.p) : x;
  }
  if (!any && !start) return false;
  if (start) c[0] = *start;
  for (std::size_t v : {std::size_t{0}, std::size_t{3}}) {
    if (movable[v == 0 ? 0 : 1] && taken(cut, sw, c[v])) c[v] = c[v] - cut.m * dot(cut.m, c[v] - cut.p);
  }
  std::array<double, fit_samples + 1> u;
  for (int q = 0; q <= fit_samples; ++q) u[static_cast<std::size_t>(q)] = static_cast<double>(q) / fit_samples;
  fit_inner_handles(c, target, u);
  return any;
}

// Clips one side at one cut, as the nib's sweep is cut at its own end:
// the side's end, as far in as the cut takes it, shrinks onto the point
// where the cut stops taking it (on the line where the side crosses it,
// or beyond it where the middle's ink takes over), and the piece there is
// trimmed; a side whose end lies short of the line runs on along u to it,
// as the nib run on past the end does, at most the end's reach. Farther
// in, a piece the cut takes part of (a stroke that hooks back across its
// line within the end's reach) is refitted with that part pressed onto the
// line. Every piece keeps its place, so that the masters keep the same
// nodes.
SideCut clip_side(std::vector<Cubic>& side, const CutLine& cut, const SpineSweep& sw) {
  const std::size_t n = side.size();
  const bool at_end = cut.at_end;
  auto piece = [&](std::size_t i) -> Cubic& { return side[at_end ? n - 1 - i : i]; };
  // s runs from the piece's outer end (0) to its inner one (1).
  auto point = [&](std::size_t i, double s) { return point_at(segment_of(piece(i)), at_end ? 1.0 - s : s); };
  constexpr int per_piece = 16;
  // A side of a tight bend can run on into the ink of the bend's other
  // arm beyond the line, away from the edge of the middle's last nib: the
  // straight way from there onto the line leaves that ink, across what
  // the sweep leaves empty. Such a point counts as taken, so the side is
  // clipped where its way onto the line stays in ink.
  const bool has_middle = cut.middle_from < cut.middle_to;
  auto across_empty = [&](Point x) {
    const double d = dot(cut.m, x - cut.p);
    if (!has_middle || !(d > 0.25) || length(x - cut.p) > cut.near) return false;
    const std::size_t last = cut.at_end ? cut.middle_to - 1 : cut.middle_from;
    if (std::abs(length(x - sw.c[last]) - sw.r[last]) < 2.0) return false;
    for (int q = 1; q <= 8; ++q) {
      const Point y = x - cut.m * (d * q / 8.0);
      bool held = false;
      for (std::size_t k = cut.middle_from; k < cut.middle_to && !held; ++k) held = length(y - sw.c[k]) <= sw.r[k] + 1.0;
      if (!held) return true;
    }
    return false;
  };
  // A side with no such point is clipped where the cut stops taking it.
  bool skip_empty = true;
  auto gone = [&](Point x) { return taken(cut, sw, x) || (skip_empty && across_empty(x)); };
  std::size_t i = 0;
  int j = 0;
  bool found = false;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    skip_empty = pass == 0;
    for (i = 0; i < n && !found; ++i) {
      for (j = 0; j <= per_piece; ++j) {
        if (!gone(point(i, static_cast<double>(j) / per_piece))) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
  }
  SideCut out;
  if (!found) {
    // The cut takes the whole side (the other cut, or the crossing of
    // both, then bounds it): it shrinks onto its inner end.
    const Point q = point(n - 1, 1.0);
    for (Cubic& c : side) c = {q, q, q, q};
    out.end = out.onto = q;
    return out;
  }
  if (i == 0 && j == 0) {
    out.end = point(0, 0.0);
    const double se = dot(cut.m, out.end - cut.p);
    out.onto = out.end;
    if (se < 0.0) {
      out.onto = out.end + cut.u * (-se / dot(cut.m, cut.u));
      if (length(out.onto - out.end) > cut.reach) {
        out.onto = out.end + (out.onto - out.end) * (cut.reach / length(out.onto - out.end));
      }
    } else if (se > 0.25) {
      const Cubic& t = piece(0);
      round_onto_line(out, cut, sw, at_end ? t[3] - t[2] : t[0] - t[1]);
    }
  } else {
    // Between the last point taken and the first left, in piece i.
    double lo = j == 0 ? 0.0 : static_cast<double>(j - 1) / per_piece, hi = static_cast<double>(j) / per_piece;
    if (j == 0) {
      lo = hi = 0.0;
    } else {
      for (int it = 0; it < 30; ++it) {
        const double mid = 0.5 * (lo + hi);
        (gone(point(i, mid)) ? lo : hi) = mid;
      }
    }
    const BezierSegment c = segment_of(piece(i));
    const BezierSegment kept = at_end ? subsegment(c, 0.0, 1.0 - hi) : subsegment(c, hi, 1.0);
    piece(i) = {kept.pts[0], kept.pts[1], kept.pts[2], kept.pts[3]};
    out.end = at_end ? piece(i)[3] : piece(i)[0];
    for (std::size_t k = 0; k < i; ++k) piece(k) = {out.end, out.end, out.end, out.end};
    out.spent = i;
    out.onto = out.end;
    if (dot(cut.m, out.end - cut.p) > 0.25) {
      const Cubic& t = piece(i);
      round_onto_line(out, cut, sw, at_end ? t[3] - t[2] : t[0] - t[1]);
    }
  }
  // Farther in: what the cut takes of a piece is pressed onto its line.
  for (std::size_t k = i + 1; k < n; ++k) {
    // The side's own first and last points stay, where the other end's
    // cap or cut starts from them.
    Cubic& c = piece(k);
    press_onto_cut(c, cut, sw, {&c != &side.front(), &c != &side.back()});
  }
  return out;
}

// Whether the straight way from a side's clipped end onto the line leaves
// the ink of the stroke's middle: the end lies beyond the line, clear of
// it, and what lies between is empty.
bool way_leaves_ink(const SideCut& c, const CutLine& cut, const SpineSweep& sw) {
  const double d = dot(cut.m, c.end - cut.p);
  if (c.arc || !(d > 0.25) || cut.middle_from >= cut.middle_to) return false;
  for (int q = 1; q <= 8; ++q) {
    const Point y = c.end - cut.m * (d * q / 8.0);
    bool held = false;
    for (std::size_t k = cut.middle_from; k < cut.middle_to && !held; ++k) held = length(y - sw.c[k]) <= sw.r[k] + 1.0;
    if (!held) return true;
  }
  return false;
}

// A side whose end the cut leaves in the ink of the stroke's middle beyond
// the line and clear of it (a tight bend whose other arm lies there): the
// straight way from that end onto the line crosses what the sweep leaves
// empty, and with the other side pressed onto the line it fills it. The
// side's spent outer pieces draw instead the edge of that ink from its end
// to where the other side enters it, and then the other side's own way
// there back onto the line, so that the two ways coincide: a pinch of no
// area between the ink before the line and the ink beyond it. `side`
// (its cut `sc`) is the side whose way leaves the ink, `other` the other
// side as clipped; every piece keeps its place, so the masters keep the
// same nodes.
void pinch_onto_other_side(std::vector<Cubic>& side, SideCut& sc, const std::vector<Cubic>& other,
                           const CutLine& cut, const SpineSweep& sw, const std::vector<bool>& straight) {
  const std::size_t n = side.size();
  if (other.size() != n || sc.spent < 3 || sc.spent > n) return;
  const bool at_end = cut.at_end;
  auto index = [&](std::size_t k) { return at_end ? n - 1 - k : k; };
  // s from the piece's outer end (0) to its inner one (1), as clip_side.
  auto outer_inner = [&](const Cubic& c) -> Cubic { return at_end ? Cubic{c[3], c[2], c[1], c[0]} : c; };
  auto beyond = [&](Point x) { return dot(cut.m, x - cut.p); };
  // The other side's piece that leaves the line for the middle's ink.
  for (std::size_t k = 0; k < n; ++k) {
    Cubic c = outer_inner(other[index(k)]);
    if (!(std::abs(beyond(c[0])) < 0.05) || !(beyond(c[3]) > 0.25)) continue;
    // A straight piece is drawn as the line between its ends.
    if (straight[index(k)]) c = {c[0], lerp(c[0], c[3], 1.0 / 3.0), lerp(c[0], c[3], 2.0 / 3.0), c[3]};
    const BezierSegment seg = segment_of(c);
    constexpr int steps = 32;
    // Where it enters the middle's ink.
    auto outside = [&](Point x) {
      for (std::size_t m = cut.middle_from; m < cut.middle_to; ++m) {
        if (length(x - sw.c[m]) <= sw.r[m] + 0.5) return false;
      }
      return true;
    };
    int q = 1;
    while (q <= steps && outside(point_at(seg, static_cast<double>(q) / steps))) ++q;
    if (q > steps) return;
    double lo = static_cast<double>(q - 1) / steps, hi = static_cast<double>(q) / steps;
    for (int it = 0; it < 30; ++it) {
      const double mid = 0.5 * (lo + hi);
      (outside(point_at(seg, mid)) ? lo : hi) = mid;
    }
    const Point b = point_at(seg, hi), r = sc.end;
    // From where the other side enters the ink to the side's end, along the
    // edge of the middle's last nib, the way that faces the line, or
    // straight where either lies off it.
    Cubic edge{b, lerp(b, r, 1.0 / 3.0), lerp(b, r, 2.0 / 3.0), r};
    const std::size_t last = at_end ? cut.middle_to - 1 : cut.middle_from;
    const Point o = sw.c[last];
    const double rad = sw.r[last];
    if (rad > 1e-6 && std::abs(length(r - o) - rad) < 2.0 && std::abs(length(b - o) - rad) < 2.0) {
      double turn = std::atan2(cross(b - o, r - o), dot(b - o, r - o));
      const Point mid = o + unit(lerp(b, r, 0.5) - o) * rad;
      // The short way round faces away from the line: take the long one.
      if (beyond(mid) > beyond(o)) turn += turn > 0.0 ? -2.0 * 3.14159265358979323846 : 2.0 * 3.14159265358979323846;
      if (std::abs(turn) < 1.05 * 3.14159265358979323846) {
        const double h = 4.0 / 3.0 * std::tan(turn / 4.0) * rad;
        edge[1] = b + perp(unit(b - o)) * h;
        edge[2] = r - perp(unit(r - o)) * h;
      }
    }
    for (std::size_t j : {sc.spent - 1, sc.spent - 2, sc.spent - 3}) {
      if (straight[index(j)]) return;
    }
    // Back along the other side from b to the piece's inner end, then the
    // whole piece back to the line: the very curves that side draws, so
    // that the two ways cancel wherever they go.
    const BezierSegment rest = subsegment(seg, hi, 1.0);
    side[index(sc.spent - 1)] = outer_inner(edge);
    side[index(sc.spent - 2)] = outer_inner(Cubic{rest.pts[3], rest.pts[2], rest.pts[1], rest.pts[0]});
    side[index(sc.spent - 3)] = outer_inner(c);
    for (std::size_t j = 0; j + 3 < sc.spent; ++j) side[index(j)] = {c[0], c[0], c[0], c[0]};
    sc.end = sc.onto = c[0];
    return;
  }
}

// Both sides of a section clipped at its cut ends: [0] the start, [1] the
// end, each {left, right}.
struct SectionCuts {
  std::optional<std::array<SideCut, 2>> at[2];
  SpineSweep sw;
  std::optional<CutLine> line[2];
};

SectionCuts clip_section_sides(const Contour& section, const std::vector<ContourSegment>& segs, Side& sides,
                               const Brush& brush, const SectionEnds& ends) {
  SectionCuts out;
  if (!ends.end_m && !ends.start_m) return out;
  out.sw = spine_sweep(section, segs, brush);
  const SpineSweep& sw = out.sw;
  if (sw.c.empty()) return out;
  auto pinch_sides = [&](std::array<SideCut, 2>& cuts, const CutLine& cut) {
    const bool l = way_leaves_ink(cuts[0], cut, sw), r = way_leaves_ink(cuts[1], cut, sw);
    if (l && !r) pinch_onto_other_side(sides.left, cuts[0], sides.right, cut, sw, sides.straight);
    if (r && !l) pinch_onto_other_side(sides.right, cuts[1], sides.left, cut, sw, sides.straight);
  };
  if (ends.end_m) {
    const Point m = *ends.end_m;
    const double reach = cut_reach(stroke_radius(brush, section.nodes[segs.back().end].w), m, ends.ce);
    const CutLine cut = cut_line(sw, ends.e, m, ends.ce, reach, true);
    out.line[1] = cut;
    out.at[1] = std::array<SideCut, 2>{clip_side(sides.left, cut, sw), clip_side(sides.right, cut, sw)};
  }
  if (ends.start_m) {
    const Point m = *ends.start_m;
    const double reach = cut_reach(stroke_radius(brush, section.nodes[segs.front().start].w), m, ends.cs);
    const CutLine cut = cut_line(sw, ends.s, m, ends.cs, reach, false);
    out.line[0] = cut;
    out.at[0] = std::array<SideCut, 2>{clip_side(sides.left, cut, sw), clip_side(sides.right, cut, sw)};
  }
  // A short stroke's cut lines can cross inside its ink: a side clipped at
  // one end's line whose end still lies beyond the other's, in what that
  // cut takes, has its end piece pressed onto the other line, the pieces
  // spent at that end with it, and ends there.
  if (out.at[0] && out.at[1]) {
    for (int at = 0; at < 2; ++at) {
      const CutLine& other = *out.line[1 - at];
      for (int k = 0; k < 2; ++k) {
        SideCut& c = (*out.at[at])[k];
        std::vector<Cubic>& side = k == 0 ? sides.left : sides.right;
        if (c.spent >= side.size() || !taken(other, sw, c.end)) continue;
        auto index = [&](std::size_t s) { return at == 1 ? side.size() - 1 - s : s; };
        Cubic& piece = side[index(c.spent)];
        press_onto_cut(piece, other, sw, {at == 0, at == 1});
        c.end = c.onto = at == 1 ? piece[3] : piece[0];
        c.arc = false;
        for (std::size_t s = 0; s < c.spent; ++s) side[index(s)] = {c.end, c.end, c.end, c.end};
      }
    }
  }
  // Once both cuts have clipped the sides, so that neither moves a curve
  // the pinch draws twice.
  if (out.at[0]) pinch_sides(*out.at[0], *out.line[0]);
  if (out.at[1]) pinch_sides(*out.at[1], *out.line[1]);
  return out;
}

// A side's clipped end as far from the cut line as this needs a line to it.
constexpr double off_cut = 0.1;

// The bits of off_cut_side_bits beyond the first four: the same sides,
// whose way to the line is an arc.
constexpr unsigned arc_bits_shift = 4;

}  // namespace

unsigned off_cut_side_bits(const Contour& section, const std::vector<ContourSegment>& segs, Side sides,
                           const Brush& brush, unsigned cuts) {
  const SectionEnds ends = section_ends(section, segs, sides, cuts);
  const SectionCuts clipped = clip_section_sides(section, segs, sides, brush, ends);
  unsigned out = 0;
  for (int at = 0; at < 2; ++at) {
    if (!clipped.at[at]) continue;
    for (int k = 0; k < 2; ++k) {
      const SideCut& c = (*clipped.at[at])[k];
      if (length(c.onto - c.end) > off_cut) out |= (c.arc ? 17u : 1u) << (2 * at + k);
    }
  }
  return out;
}

OutlinePath open_section_path(const Contour& section, const std::vector<ContourSegment>& segs, Side& sides,
                              const Brush& brush, GoneSides gone, GoneSides gone_here, unsigned cuts,
                              unsigned shorts) {
  const Node& end_node = section.nodes[segs.back().end];
  const Node& start_node = section.nodes[segs.front().start];
  const SectionEnds ends = section_ends(section, segs, sides, cuts);
  const Point l = ends.l, r = ends.r, l0 = ends.l0, r0 = ends.r0, e = ends.e, s = ends.s, ue = ends.ue, us = ends.us;
  // A side gone in this master but kept in another is drawn on the
  // crossing, with the nodes the other master gives it.
  if (ends.apex) {
    for (int k = 0; k < 2; ++k) {
      if (!(gone_here & ~gone & (1u << k))) continue;
      for (Cubic& c : k == 0 ? sides.left : sides.right) c = {*ends.apex, *ends.apex, *ends.apex, *ends.apex};
    }
  }
  const bool left_gone = ends.apex && (gone & 1u), right_gone = ends.apex && (gone & 2u);

  struct Cut {
    Point left, right;
    bool left_short, right_short;
    // The way from each side's end to the line, as a curve: its handles
    // from the side's end, or on the straight line where this master's way
    // is straight and another's an arc.
    std::optional<std::pair<Point, Point>> left_arc, right_arc;
  };
  std::optional<Cut> end_cut, start_cut;
  const SectionCuts clipped = clip_section_sides(section, segs, sides, brush, ends);
  // A side whose end lies on its line in this master, where another needs
  // the line to it, draws that line with no length.
  auto onto = [](const SideCut& c) { return length(c.onto - c.end) > off_cut ? c.onto : c.end; };
  auto arc = [&](const SideCut& c, unsigned bit) -> std::optional<std::pair<Point, Point>> {
    if (!(shorts & (bit << arc_bits_shift))) return std::nullopt;
    const Point to = onto(c);
    if (c.arc && length(c.onto - c.end) > off_cut) return std::pair{c.h1, c.h2};
    return std::pair{lerp(c.end, to, 1.0 / 3.0), lerp(c.end, to, 2.0 / 3.0)};
  };
  if (clipped.at[1]) {
    const auto& [left, right] = *clipped.at[1];
    end_cut = Cut{onto(left), onto(right), (shorts & 4u) != 0, (shorts & 8u) != 0, arc(left, 4u), arc(right, 8u)};
  }
  if (clipped.at[0]) {
    const auto& [left, right] = *clipped.at[0];
    start_cut = Cut{onto(left), onto(right), (shorts & 1u) != 0, (shorts & 2u) != 0, arc(left, 1u), arc(right, 2u)};
  }
  // A gone side is replaced by the crossing of the cut lines, which both
  // ends then reach.
  if (left_gone) {
    end_cut->left = start_cut->left = *ends.apex;
    end_cut->left_short = start_cut->left_short = true;
  }
  if (right_gone) {
    end_cut->right = start_cut->right = *ends.apex;
    end_cut->right_short = start_cut->right_short = true;
  }

  OutlinePath path;
  // A round end within the other end's reach (a stroke shorter than it)
  // is cut there too: its two halves pressed onto that cut line, their
  // tip and the sides' ends they join moving with them. `closing`: the
  // cap ends where the path began.
  auto press_cap = [&](std::size_t from, const CutLine& cut, bool closing) {
    if (from == 0 || from + 2 != path.elements.size()) return;
    auto end_of = [](PathElement& e) -> Point& { return e.verb == PathVerb::Cubic ? e.pts[2] : e.pts[0]; };
    PathElement& before = path.elements[from - 1];
    PathElement& first = path.elements[from];
    PathElement& second = path.elements[from + 1];
    if (first.verb != PathVerb::Cubic || second.verb != PathVerb::Cubic) return;
    if (closing && !(path.elements.front().pts[0] == second.pts[2])) return;
    Cubic a{end_of(before), first.pts[0], first.pts[1], first.pts[2]};
    Cubic b{first.pts[2], second.pts[0], second.pts[1], second.pts[2]};
    if (!press_onto_cut(a, cut, clipped.sw, {true, true}) && !press_onto_cut(b, cut, clipped.sw, {false, true})) {
      return;
    }
    b = Cubic{first.pts[2], second.pts[0], second.pts[1], second.pts[2]};
    press_onto_cut(b, cut, clipped.sw, {false, true}, a[3]);
    end_of(before) = a[0];
    first.pts = {a[1], a[2], a[3]};
    second.pts = {b[1], b[2], b[3]};
    if (closing) path.elements.front().pts[0] = b[3];
  };
  if (left_gone) {
    path.move_to(*ends.apex);
  } else {
    // A start whose left side runs on to its cut line begins on the line,
    // so that the close ends there in every master, whether that run has
    // a length or not.
    if (start_cut && start_cut->left_short) {
      path.move_to(start_cut->left);
      if (start_cut->left_arc) {
        path.cubic_to(start_cut->left_arc->second, start_cut->left_arc->first, sides.left.front()[0]);
      } else {
        path.line_to(sides.left.front()[0]);
      }
    } else {
      path.move_to(sides.left.front()[0]);
    }
    for (std::size_t i = 0; i < sides.left.size(); ++i) {
      const Cubic& c = sides.left[i];
      if (sides.straight[i]) {
        path.line_to(c[3]);
      } else {
        path.cubic_to(c[1], c[2], c[3]);
      }
    }
  }
  if (end_cut) {
    // A trimmed side ends on its cut point: only an extended one needs the
    // line to it.
    if (end_cut->left_short && !left_gone) {
      if (end_cut->left_arc) {
        path.cubic_to(end_cut->left_arc->first, end_cut->left_arc->second, end_cut->left);
      } else {
        path.line_to(end_cut->left);
      }
    }
    if (end_cut->right_short) path.line_to(end_cut->right);
    if (end_cut->right_short && end_cut->right_arc && !right_gone) {
      path.cubic_to(end_cut->right_arc->second, end_cut->right_arc->first, sides.right.back()[3]);
    } else if (!right_gone) {
      path.line_to(sides.right.back()[3]);
    }
  } else {
    const std::size_t from = path.elements.size();
    round_cap(path, sides.thin ? lerp(l, r, 0.5) : e, ue, l, r,
              stroke_radius(brush, end_node.w),
              sides.left_end ? std::optional<Point>(sides.left.back()[3]) : std::nullopt,
              sides.right_end ? std::optional<Point>(sides.right.back()[3]) : std::nullopt);
    if (clipped.line[0]) press_cap(from, *clipped.line[0], false);
  }
  if (!right_gone) {
    for (std::size_t i = sides.right.size(); i-- > 0;) {
      const Cubic& c = sides.right[i];
      if (sides.straight[i]) {
        path.line_to(c[0]);
      } else {
        path.cubic_to(c[2], c[1], c[0]);
      }
    }
  }
  if (start_cut) {
    if (start_cut->right_short && !right_gone) {
      if (start_cut->right_arc) {
        path.cubic_to(start_cut->right_arc->first, start_cut->right_arc->second, start_cut->right);
      } else {
        path.line_to(start_cut->right);
      }
    }
    // The close draws the last line, to where the path began: the start's
    // cut point on the left, or the crossing of the cut lines.
  } else {
    const std::size_t from = path.elements.size();
    round_cap(path, sides.thin ? lerp(l0, r0, 0.5) : s, us, r0, l0,
              stroke_radius(brush, start_node.w),
              sides.right_start ? std::optional<Point>(sides.right.front()[0]) : std::nullopt,
              sides.left_start ? std::optional<Point>(sides.left.front()[0]) : std::nullopt);
    if (clipped.line[1]) press_cap(from, *clipped.line[1], true);
  }
  path.close();
  return path;
}

std::vector<StrokeEndCut> stroke_end_cuts(const std::vector<Contour>& sections, const Brush& brush, unsigned cuts) {
  std::vector<StrokeEndCut> out;
  if (sections.size() < 2) return out;
  for (bool at_end : {false, true}) {
    if (!(cuts & (at_end ? end_cut_bit : start_cut_bit))) continue;
    const Contour& own = at_end ? sections.back() : sections.front();
    const std::vector<ContourSegment> segs = contour_segments(own);
    if (segs.empty()) continue;
    const std::size_t end = at_end ? segs.back().end : segs.front().start;
    const Node& node = own.nodes[end];
    const std::optional<Point> u = run_on_direction(own, end, at_end);
    if (!u) continue;
    const std::optional<Point> m = cut_normal(node, *u);
    if (!m) continue;
    out.push_back({pos(node), *m, *u, cut_reach(stroke_radius(brush, node.w), *m, *u), at_end});
  }
  return out;
}

double section_length(const std::vector<ContourSegment>& segs) {
  double total = 0.0;
  for (const ContourSegment& seg : segs) {
    constexpr int steps = 64;
    Point prev = point_at(seg.curve, 0.0);
    for (int k = 1; k <= steps; ++k) {
      const Point x = point_at(seg.curve, static_cast<double>(k) / steps);
      total += length(x - prev);
      prev = x;
    }
  }
  return total;
}

namespace {

// The handles of c, its start kept and its end moved to `to`, fitted by
// least squares to points along it, spaced by their chords.
void fit_handles(Cubic& c, const std::vector<Point>& target, Point to) {
  c[3] = to;
  std::vector<double> t(target.size(), 0.0);
  for (std::size_t q = 1; q < target.size(); ++q) t[q] = t[q - 1] + length(target[q] - target[q - 1]);
  if (!(t.back() > 1e-9)) return;
  for (double& x : t) x /= t.back();
  fit_inner_handles(c, target, t);
}

// One contour of an outline pressed onto a cut it meets away from the
// section's own ends. Each element is kept, taken whole, or crosses into
// what the cut takes once: a crossing element is trimmed where it crosses,
// and the run of elements taken whole between two crossings is laid along
// the line from the one to the other, so that what stays keeps its shape;
// an element the cut takes only a part of in its middle, or next to
// another crossing, is refitted with that part pressed onto the line.
// `keep_middle`: a run whose way onto the line would cross the middle's
// ink is left as drawn.
void press_contour_onto_cut(std::vector<PathElement*>& elements, Point& move, const CutLine& cut,
                            const SpineSweep& sw, bool keep_middle) {
  struct Piece {
    Cubic c;
    bool line = false;
    PathElement* e = nullptr;  // none: the close's own line
    enum { Kept, Gone, In, Out, Mixed } kind = Kept;
  };
  std::vector<Piece> pieces;
  Point at = move;
  for (PathElement* e : elements) {
    const bool line = e->verb == PathVerb::Line;
    const Point to = line ? e->pts[0] : e->pts[2];
    pieces.push_back({line ? Cubic{at, lerp(at, to, 1.0 / 3.0), lerp(at, to, 2.0 / 3.0), to}
                           : Cubic{at, e->pts[0], e->pts[1], to},
                      line, e});
    at = to;
  }
  if (!(at == move)) pieces.push_back({{at, lerp(at, move, 1.0 / 3.0), lerp(at, move, 2.0 / 3.0), move}, true, nullptr});
  const std::size_t n = pieces.size();
  if (n == 0) return;
  constexpr int samples = 32;
  std::vector<double> cross_at(n, 0.0);
  bool any = false, all = true;
  for (std::size_t i = 0; i < n; ++i) {
    Piece& p = pieces[i];
    const BezierSegment seg = segment_of(p.c);
    std::array<bool, samples + 1> t{};
    int changes = 0;
    for (int q = 0; q <= samples; ++q) {
      t[static_cast<std::size_t>(q)] = taken(cut, sw, point_at(seg, static_cast<double>(q) / samples));
      if (q > 0 && t[static_cast<std::size_t>(q)] != t[static_cast<std::size_t>(q - 1)]) ++changes;
    }
    if (changes == 0) {
      p.kind = t[0] ? Piece::Gone : Piece::Kept;
    } else if (changes == 1) {
      p.kind = t[0] ? Piece::Out : Piece::In;
      double lo = 0.0, hi = 1.0;
      for (int q = 1; q <= samples; ++q) {
        if (t[static_cast<std::size_t>(q)] != t[0]) {
          lo = static_cast<double>(q - 1) / samples;
          hi = static_cast<double>(q) / samples;
          break;
        }
      }
      for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi);
        (taken(cut, sw, point_at(seg, mid)) == t[0] ? lo : hi) = mid;
      }
      cross_at[i] = 0.5 * (lo + hi);
    } else {
      p.kind = Piece::Mixed;
    }
    any = any || p.kind != Piece::Kept;
    all = all && p.kind == Piece::Gone;
  }
  if (!any) return;
  const std::vector<Piece> drawn = pieces;
  auto onto = [&](Point x) { return x - cut.m * dot(cut.m, x - cut.p); };
  if (all) {
    for (Piece& p : pieces) {
      for (Point& x : p.c) x = onto(x);
    }
  } else {
    // A crossing is trimmed only where a run taken whole carries the line
    // on from it; otherwise the element is refitted.
    // An element that crosses out of the cut next to one that crosses in
    // is refitted from where that one leaves the ink.
    std::vector<bool> from_crossing(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      Piece& p = pieces[i];
      const Piece& next = pieces[(i + 1) % n];
      if (p.kind == Piece::In && next.kind != Piece::Gone) {
        if (next.line || (next.kind != Piece::Out && next.kind != Piece::Mixed)) {
          p.kind = Piece::Mixed;
        } else {
          from_crossing[(i + 1) % n] = true;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      Piece& p = pieces[i];
      if (p.kind == Piece::Out && (from_crossing[i] || pieces[(i + n - 1) % n].kind != Piece::Gone)) {
        p.kind = Piece::Mixed;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      Piece& p = pieces[i];
      const BezierSegment seg = segment_of(p.c);
      if (p.kind == Piece::In || p.kind == Piece::Out) {
        const BezierSegment kept = p.kind == Piece::In ? subsegment(seg, 0.0, cross_at[i]) : subsegment(seg, cross_at[i], 1.0);
        p.c = {kept.pts[0], kept.pts[1], kept.pts[2], kept.pts[3]};
      }
      // Where it leaves the ink beyond the line, at the edge of the nib of
      // the stroke's middle, and no run taken whole follows to carry the
      // way round that nib onto the line, the element itself goes on round
      // it (the side leaves the nib along its edge): refitted to both.
      if (p.kind == Piece::In && from_crossing[(i + 1) % n] && !p.line &&
          dot(cut.m, p.c[3] - cut.p) > 0.25) {
        SideCut round;
        round.end = round.onto = p.c[3];
        round_onto_line(round, cut, sw, p.c[3] - p.c[2]);
        if (round.arc) {
          const BezierSegment arc = BezierSegment::cubic(round.end, round.h1, round.h2, round.onto);
          std::vector<Point> target;
          for (int q = 0; q <= 16; ++q) target.push_back(point_at(segment_of(p.c), q / 16.0));
          for (int q = 1; q <= 16; ++q) target.push_back(point_at(arc, q / 16.0));
          fit_handles(p.c, target, round.onto);
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      Piece& p = pieces[i];
      if (p.kind != Piece::Mixed) continue;
      if (p.line) {
        for (std::size_t v : {std::size_t{0}, std::size_t{3}}) {
          if (taken(cut, sw, p.c[v])) p.c[v] = onto(p.c[v]);
        }
      } else if (from_crossing[i]) {
        press_onto_cut(p.c, cut, sw, {false, true}, pieces[(i + n - 1) % n].c[3]);
      } else {
        press_onto_cut(p.c, cut, sw, {true, true});
      }
    }
    // Each run taken whole: straight along the line between its neighbours.
    for (std::size_t i = 0; i < n; ++i) {
      if (pieces[i].kind != Piece::Gone || pieces[(i + n - 1) % n].kind == Piece::Gone) continue;
      std::size_t count = 0;
      while (pieces[(i + count) % n].kind == Piece::Gone) ++count;
      const Piece& before = pieces[(i + n - 1) % n];
      const Piece& after = pieces[(i + count) % n];
      const Point from = before.c[3], to = after.c[0];
      // A crossing beyond the line, where the ink of the stroke's middle
      // gives way to the end's, goes round the edge of the middle's nib
      // onto the line, as a side clipped at its own cut does.
      SideCut in, out;
      in.end = in.onto = from;
      out.end = out.onto = to;
      if (dot(cut.m, from - cut.p) > 0.25) round_onto_line(in, cut, sw, before.c[3] - before.c[2]);
      if (dot(cut.m, to - cut.p) > 0.25) round_onto_line(out, cut, sw, after.c[0] - after.c[1]);
      const bool head = !(in.onto == from), tail = !(out.onto == to);
      const bool both = head && tail && count >= 3, one_head = head && count >= 2 && !both,
                 one_tail = tail && count >= 2 && !both && !one_head;
      const bool use_head = both || one_head, use_tail = both || one_tail;
      const Point a0 = use_head ? in.onto : from, b0 = use_tail ? out.onto : to;
      const std::size_t first = use_head ? 1 : 0, last = count - (use_tail ? 1 : 0);
      auto straight = [](Point a, Point b) { return Cubic{a, lerp(a, b, 1.0 / 3.0), lerp(a, b, 2.0 / 3.0), b}; };
      // A crossing deep beyond the line that no nib's edge carries onto
      // it would go straight across ink the stroke's middle keeps there:
      // that run and the crossings either side of it are left as drawn
      // rather than cut through that ink.
      auto across_kept = [&](Point a, Point b) {
        for (int q = 1; q < 16; ++q) {
          const Point x = lerp(a, b, q / 16.0);
          for (std::size_t k = cut.middle_from; k < cut.middle_to; ++k) {
            if (length(x - sw.c[k]) < sw.r[k] - 1.0) return true;
          }
        }
        return false;
      };
      if (keep_middle &&
          (((!use_head || !in.arc) && across_kept(from, a0)) || ((!use_tail || !out.arc) && across_kept(b0, to)))) {
        for (std::size_t k = 0; k < count + 2; ++k) pieces[(i + n - 1 + k) % n].c = drawn[(i + n - 1 + k) % n].c;
        continue;
      }
      if (use_head) pieces[i % n].c = in.arc ? Cubic{from, in.h1, in.h2, in.onto} : straight(from, in.onto);
      if (use_tail) {
        pieces[(i + count - 1) % n].c = out.arc ? Cubic{out.onto, out.h2, out.h1, to} : straight(out.onto, to);
      }
      for (std::size_t k = first; k < last; ++k) {
        const Point a = lerp(a0, b0, static_cast<double>(k - first) / static_cast<double>(last - first));
        const Point b = lerp(a0, b0, static_cast<double>(k + 1 - first) / static_cast<double>(last - first));
        pieces[(i + k) % n].c = straight(a, b);
      }
    }
  }
  for (Piece& p : pieces) {
    if (!p.e) continue;
    if (p.line) {
      p.e->pts[0] = p.c[3];
    } else {
      p.e->pts = {p.c[1], p.c[2], p.c[3]};
    }
  }
  move = pieces.back().c[3];
}

}  // namespace

void press_onto_stroke_cuts(OutlinePath& path, const Contour& section, const std::vector<ContourSegment>& segs,
                            const Brush& brush, const std::vector<StrokeEndCut>& cuts, double from_start,
                            double to_end) {
  if (cuts.empty() || segs.empty()) return;
  // A section with a cut of its own keeps its middle's ink wherever the
  // way onto this line would cross it: where the spine curls back, a side
  // can leave the taken ink deep beyond the line, far from any edge of
  // the last nib of the middle.
  const bool own_cut = section.nodes[segs.front().start].cap || section.nodes[segs.back().end].cap;
  std::optional<SpineSweep> sw;
  for (const StrokeEndCut& end : cuts) {
    const double before = end.at_end ? to_end : from_start;
    // The section ends the cut itself, or lies beyond its reach.
    if (!(before > 0.0) || !(before < end.reach)) continue;
    if (!sw) sw = spine_sweep(section, segs, brush);
    if (sw->c.empty()) return;
    // The section's own nibs within what is left of the reach are the
    // end's; its clipped ink is judged as far from the line as the whole
    // reach lets the end's nibs go.
    CutLine cut = cut_line(*sw, end.p, end.m, end.u, end.reach - before, end.at_end);
    cut.near += before;
    cut.in_end_nibs = true;
    for (std::size_t i = 0; i < path.elements.size(); ++i) {
      if (path.elements[i].verb != PathVerb::Move) continue;
      std::vector<PathElement*> run;
      std::size_t k = i + 1;
      for (; k < path.elements.size(); ++k) {
        const PathVerb v = path.elements[k].verb;
        if (v == PathVerb::Line || v == PathVerb::Cubic) {
          run.push_back(&path.elements[k]);
        } else {
          break;
        }
      }
      // A contour of other verbs is left as it is.
      if (k < path.elements.size() && path.elements[k].verb != PathVerb::Close && path.elements[k].verb != PathVerb::Move) continue;
      press_contour_onto_cut(run, path.elements[i].pts[0], cut, *sw, own_cut);
    }
  }
}

}  // namespace tv::expansion

namespace tv {

Point clip_cubic_to_half_plane(std::array<Point, 4>& cubic, bool at_end, Point p, Point m, Point u) {
  const auto side = [&](Point x) { return dot(m, x - p); };
  const Point end = at_end ? cubic[3] : cubic[0];
  const double se = side(end);
  if (se <= 0.0) return end + u * (-se / dot(m, u));
  const BezierSegment c = BezierSegment::cubic(cubic[0], cubic[1], cubic[2], cubic[3]);
  double lo = 0.0, hi = 1.0;  // at the end: side(lo) ≤ 0 < side(hi); at the start the other way
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    const bool out = side(point_at(c, mid)) > 0.0;
    if (at_end) {
      (out ? hi : lo) = mid;
    } else {
      (out ? lo : hi) = mid;
    }
  }
  const BezierSegment kept = at_end ? subsegment(c, 0.0, hi) : subsegment(c, lo, 1.0);
  cubic = {kept.pts[0], kept.pts[1], kept.pts[2], kept.pts[3]};
  return at_end ? cubic[3] : cubic[0];
}

}  // namespace tv
