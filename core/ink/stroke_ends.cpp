#include "core/ink/stroke_ends.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  if (cuts & end_cut_bit) out.end_m = cut_normal(end_node, out.ue);
  if (cuts & start_cut_bit) out.start_m = cut_normal(start_node, out.us);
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
  const double reach_s = cut_reach(0.5 * length(ends.l0 - ends.r0), *ends.start_m, ends.us);
  const double reach_e = cut_reach(0.5 * length(ends.l - ends.r), *ends.end_m, ends.ue);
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

// Whether a side's end lies short of the cut line (it is then extended to
// the line), judged on its direction from the end node, the same in every
// master: a side trimmed to the line ends on its cut point.
bool short_of_cut(Point m, Point side_end, Point node) {
  const Point d = side_end - node;
  return dot(m, d) < -1e-9 * length(d);
}

// Clips one side at the cut through p (normal m, out of the stroke), as
// the nib's sweep is cut at its own end: the pieces of the side's end that
// lie beyond the line shrink onto the point where the side crosses it, and
// the piece it crosses is trimmed there; a side that ends short of the line
// runs on along u towards it, as the nib run on past the end does, at most
// `reach`. Only pieces within `reach` of p are the end's own: ink farther
// in stays where it is. Every piece keeps its place, so that the masters
// keep the same nodes. Returns where the side now ends.
Point clip_side_end(std::vector<Cubic>& side, bool at_end, Point p, Point m, Point u, double reach) {
  const auto beyond = [&](Point x) { return dot(m, x - p) > 0.0; };
  const std::size_t n = side.size();
  auto piece = [&](std::size_t i) -> Cubic& { return side[at_end ? n - 1 - i : i]; };
  auto inner = [&](const Cubic& c) { return at_end ? c[0] : c[3]; };
  std::size_t i = 0;
  while (i + 1 < n && beyond(inner(piece(i))) && length(inner(piece(i)) - p) <= reach) ++i;
  Point cut = clip_cubic_to_half_plane(piece(i), at_end, p, m, u);
  const Point outer = at_end ? piece(i)[3] : piece(i)[0];
  if (i == 0 && length(cut - outer) > reach) cut = outer + (cut - outer) * (reach / length(cut - outer));
  for (std::size_t k = 0; k < i; ++k) piece(k) = {cut, cut, cut, cut};
  return cut;
}

}  // namespace

unsigned short_side_bits(const SectionEnds& ends) {
  unsigned out = 0;
  if (ends.start_m) {
    out |= (short_of_cut(*ends.start_m, ends.l0, ends.s) ? 1u : 0u) | (short_of_cut(*ends.start_m, ends.r0, ends.s) ? 2u : 0u);
  }
  if (ends.end_m) {
    out |= (short_of_cut(*ends.end_m, ends.l, ends.e) ? 4u : 0u) | (short_of_cut(*ends.end_m, ends.r, ends.e) ? 8u : 0u);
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
  };
  std::optional<Cut> end_cut, start_cut;
  if (ends.end_m) {
    const Point m = *ends.end_m;
    const double reach = cut_reach(stroke_radius(brush, end_node.w), m, ue);
    end_cut = Cut{clip_side_end(sides.left, true, e, m, ue, reach), clip_side_end(sides.right, true, e, m, ue, reach),
                  (shorts & 4u) != 0, (shorts & 8u) != 0};
  }
  if (ends.start_m) {
    const Point m = *ends.start_m;
    const double reach = cut_reach(stroke_radius(brush, start_node.w), m, us);
    start_cut = Cut{clip_side_end(sides.left, false, s, m, us, reach),
                    clip_side_end(sides.right, false, s, m, us, reach), (shorts & 1u) != 0, (shorts & 2u) != 0};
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
  if (left_gone) {
    path.move_to(*ends.apex);
  } else {
    // A start whose left side runs on to its cut line begins on the line,
    // so that the close ends there in every master, whether that run has
    // a length or not.
    if (start_cut && start_cut->left_short) {
      path.move_to(start_cut->left);
      path.line_to(sides.left.front()[0]);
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
    if (end_cut->left_short && !left_gone) path.line_to(end_cut->left);
    if (end_cut->right_short) path.line_to(end_cut->right);
    if (!right_gone) path.line_to(sides.right.back()[3]);
  } else {
    round_cap(path, sides.thin ? lerp(l, r, 0.5) : e, ue, l, r,
              stroke_radius(brush, end_node.w),
              sides.left_end ? std::optional<Point>(sides.left.back()[3]) : std::nullopt,
              sides.right_end ? std::optional<Point>(sides.right.back()[3]) : std::nullopt);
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
    if (start_cut->right_short && !right_gone) path.line_to(start_cut->right);
    // The close draws the last line, to where the path began: the start's
    // cut point on the left, or the crossing of the cut lines.
  } else {
    round_cap(path, sides.thin ? lerp(l0, r0, 0.5) : s, us, r0, l0,
              stroke_radius(brush, start_node.w),
              sides.right_start ? std::optional<Point>(sides.right.front()[0]) : std::nullopt,
              sides.left_start ? std::optional<Point>(sides.left.front()[0]) : std::nullopt);
  }
  path.close();
  return path;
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
