#include "core/ink/stroke_side_folds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"

namespace tv::expansion {
namespace {

constexpr int fold_samples = 64;

struct SideSample {
  Point p;
  std::size_t seg;
  double t;
  bool fold;
};

Point side_at(const SectionSpine& sp, std::size_t seg, double t, double sign) {
  const BezierSegment& c = sp.curves[seg];
  const Point d = derivative_at(c, t);
  const double l = std::fmax(length(d), 1e-12);
  return point_at(c, t) + perp(d) * (sign * sp.law[seg].at(t) / l);
}

// Where edges a→b and c→d cross, as the fractions along each.
std::optional<std::pair<double, double>> edges_cross(Point a, Point b, Point c, Point d) {
  const Point r = b - a, s = d - c;
  const double den = cross(r, s);
  if (std::abs(den) < 1e-12) return std::nullopt;
  const double u = cross(c - a, s) / den, v = cross(c - a, r) / den;
  if (u < 0.0 || u >= 1.0 || v <= 0.0 || v > 1.0) return std::nullopt;
  return std::pair{u, v};
}

// Whether p lies inside the nib's sweep by more than `depth`, judged on
// the spine's samples.
bool deep_inside(const SectionSpine& sp, Point p, double depth) {
  for (std::size_t s = 0; s < sp.curves.size(); ++s) {
    for (int k = 0; k <= fold_samples; ++k) {
      const double t = static_cast<double>(k) / fold_samples;
      const double r = sp.law[s].at(t);
      if (length(point_at(sp.curves[s], t) - p) < r - depth) return true;
    }
  }
  return false;
}

}  // namespace

SideStretches side_stretches(const SectionSpine& sp, double sign) {
  SideStretches out(sp.curves.size(), whole_segment);
  if (sp.curves.empty()) return out;
  std::vector<SideSample> samples;
  // How far the side bends towards a fold: the radius over the spine's own,
  // 1 at a cusp.
  auto bend_at = [&](std::size_t seg, double t) {
    const BezierSegment& c = sp.curves[seg];
    const Point d = derivative_at(c, t);
    const double l = length(d);
    const double r = sp.law[seg].at(t);
    return l < 1e-9 ? 0.0 : sign * r * cross(d, second_derivative_at(c, t)) / (l * l * l);
  };
  auto folds_at = [&](std::size_t seg, double t) { return bend_at(seg, t) >= 1.0; };
  for (std::size_t s = 0; s < sp.curves.size(); ++s) {
    if (sp.straight[s]) {
      for (double t : {0.0, 1.0}) samples.push_back({side_at(sp, s, t, sign), s, t, false});
      continue;
    }
    for (int k = 0; k <= fold_samples; ++k) {
      const double t = static_cast<double>(k) / fold_samples;
      if (length(derivative_at(sp.curves[s], t)) < 1e-9) continue;
      samples.push_back({side_at(sp, s, t, sign), s, t, folds_at(s, t)});
    }
  }
  const std::size_t n = samples.size();
  struct Cut {
    std::size_t i, j;  // the edges before and after the fold that cross
    double u, v;       // where along them
  };
  // The nearest pair of edges about the fold that cross.
  auto crossing = [&](std::size_t fa, std::size_t fb) -> std::optional<Cut> {
    std::optional<Cut> best;
    std::size_t best_score = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = fa; i-- > 0;) {
      if (fa - i >= best_score) break;
      for (std::size_t j = fb; j + 1 < n; ++j) {
        if (j <= i + 1) continue;
        const std::size_t score = (fa - i) + (j - fb);
        if (score >= best_score) break;
        if (const auto hit = edges_cross(samples[i].p, samples[i + 1].p, samples[j].p, samples[j + 1].p)) {
          best = Cut{i, j, hit->first, hit->second};
          best_score = score;
          break;
        }
      }
    }
    return best;
  };
  // The parameter on a sample edge, within its segment.
  auto param_on = [&](std::size_t i, double u, std::size_t& seg) {
    const SideSample& a = samples[i];
    const SideSample& b = samples[i + 1];
    if (a.seg == b.seg) {
      seg = a.seg;
      return a.t + (b.t - a.t) * u;
    }
    seg = u < 0.5 ? a.seg : b.seg;
    return u < 0.5 ? a.t : b.t;
  };
  // The side's direction of travel at a parameter.
  auto heading = [&](std::size_t seg, double t) {
    constexpr double h = 1e-6;
    const double a = std::fmax(t - h, 0.0), b = std::fmin(t + h, 1.0);
    return side_at(sp, seg, b, sign) - side_at(sp, seg, a, sign);
  };
  // Where the side's bend passes `level` between two samples, when in one
  // segment.
  auto bend_between = [&](std::size_t a, std::size_t b, double level, std::size_t& seg) -> std::optional<double> {
    if (samples[a].seg != samples[b].seg) return std::nullopt;
    seg = samples[a].seg;
    double lo = samples[a].t, hi = samples[b].t;
    const bool lo_above = bend_at(seg, lo) >= level;
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      ((bend_at(seg, mid) >= level) == lo_above ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  };
  const double radius_most = *std::max_element(sp.rs.begin(), sp.rs.end());
  const double radius = std::fmax(radius_most, *std::max_element(sp.re.begin(), sp.re.end()));
  const double near = std::fmax(2.0, 0.05 * radius), depth = 0.01 * radius;
  auto hidden = [&](std::size_t from, std::size_t to, Point a, Point b) {
    for (std::size_t q = from; q <= to; ++q) {
      const Point p = samples[q].p;
      if (samples[q].fold || length(p - a) < near || length(p - b) < near) continue;
      if (!deep_inside(sp, p, depth)) return false;
    }
    return true;
  };
  constexpr double least = 1e-4;  // of a segment's parameter, for a stretch to stay
  // A stretch left shorter than a few units would be a piece that whole
  // units bend back on itself: such a fold stays as it is, unless the
  // stretch lies between two corners, where it is drawn straight.
  constexpr double shortest = shortest_stretch;
  auto long_enough = [&](std::size_t seg, double t0, double t1, const std::optional<Point>& from,
                         const std::optional<Point>& to) {
    const Point a = from ? *from : side_at(sp, seg, t0, sign), b = to ? *to : side_at(sp, seg, t1, sign);
    return length(b - a) >= shortest;
  };
  // Ends the stretch of segment `sa` that holds `ta` there and starts the
  // rest at `tb` of segment `sb` (the same or the next), on the given points.
  auto cut_out = [&](std::size_t sa, double ta, Point at_a, std::size_t sb, double tb, Point at_b,
                     bool bridge) -> bool {
    if (sa == sb) {
      if (!(ta < tb)) return false;
      std::vector<Stretch>& list = out[sa];
      for (std::size_t q = 0; q < list.size(); ++q) {
        if (list[q].bridge) continue;
        if (!(list[q].t0 + least < ta && tb + least < list[q].t1)) continue;
        const bool short_before = !long_enough(sa, list[q].t0, ta, list[q].from, at_a);
        const bool short_after = !long_enough(sa, tb, list[q].t1, at_b, list[q].to);
        if ((short_before && !list[q].from) || (short_after && !list[q].to)) return false;
        Stretch after = list[q];
        after.t0 = tb;
        after.from = at_b;
        after.bridge = short_after;
        list[q].t1 = ta;
        list[q].to = at_a;
        list[q].bridge = short_before;
        std::vector<Stretch> added;
        if (bridge) added.push_back(Stretch{ta, tb, at_a, at_b, true, std::nullopt, {}});
        added.push_back(after);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(q) + 1, added.begin(), added.end());
        return true;
      }
      return false;
    }
    if (sb <= sa) return false;
    // The segments between, whose sides the corner leaves out whole, must
    // be curves that no fold has cut yet: their pieces follow a neighbour.
    const std::size_t between = sb - sa - 1;
    for (std::size_t m = sa + 1; m < sb; ++m) {
      const std::vector<Stretch>& list = out[m];
      if (bridge || sp.straight[m] || list.size() != 1 || list[0].from || list[0].to || list[0].along) return false;
    }
    Stretch& before = out[sa].back();
    Stretch& after = out[sb].front();
    if (before.bridge || after.bridge || !(before.t0 + least < ta && tb + least < after.t1)) return false;
    const bool short_before = !long_enough(sa, before.t0, ta, before.from, at_a);
    const bool short_after = !long_enough(sb, tb, after.t1, at_b, after.to);
    if ((short_before && !before.from) || (short_after && !after.to)) return false;
    // The longer stretch about the corner lends the segments between equal
    // parts of its own, each long enough to stay a curve.
    const double before_length = length(at_a - (before.from ? *before.from : side_at(sp, sa, before.t0, sign)));
    const double after_length = length((after.to ? *after.to : side_at(sp, sb, after.t1, sign)) - at_b);
    const bool lend_after = after_length >= before_length;
    if (between > 0 && (lend_after ? short_after : short_before)) return false;
    if (between > 0 && (lend_after ? after_length : before_length) < shortest * static_cast<double>(between + 1)) {
      return false;
    }
    before.t1 = ta;
    before.to = at_a;
    before.bridge = short_before;
    after.t0 = tb;
    after.from = at_b;
    after.bridge = short_after;
    if (between > 0 && lend_after) {
      const double step = (after.t1 - tb) / static_cast<double>(between + 1);
      for (std::size_t i = 0; i < between; ++i) {
        out[sa + 1 + i] = {Stretch{tb + step * static_cast<double>(i), tb + step * static_cast<double>(i + 1),
                                   i == 0 ? std::optional<Point>(at_b) : std::nullopt, std::nullopt, false, sb, {}}};
      }
      after.t0 = tb + step * static_cast<double>(between);
      after.from.reset();
    } else if (between > 0) {
      const double step = (ta - before.t0) / static_cast<double>(between + 1);
      for (std::size_t i = 0; i < between; ++i) {
        out[sa + 1 + i] = {Stretch{before.t0 + step * static_cast<double>(i + 1),
                                   before.t0 + step * static_cast<double>(i + 2), std::nullopt,
                                   i + 1 == between ? std::optional<Point>(at_a) : std::nullopt, false, sa, {}}};
      }
      before.t1 = before.t0 + step;
      before.to.reset();
    }
    if (bridge) {
      const Point mid = lerp(at_a, at_b, 0.5);
      if (ta < 1.0 - least) out[sa].push_back(Stretch{ta, 1.0, at_a, mid, true, std::nullopt, {}});
      if (tb > least) out[sb].insert(out[sb].begin(), Stretch{0.0, tb, mid, at_b, true, std::nullopt, {}});
    }
    return true;
  };
  // Where a side folds back near a round end, the part before the fold may
  // lie in the end's disc, crossed not by the side after the fold but by
  // the cap: the side then starts (or ends) where it leaves the disc, on
  // the corner it makes with the cap, as the sweep's edge does.
  auto corner_turn = [&](std::size_t seg, double t, Point centre) {
    const Point along = heading(seg, t), radial = side_at(sp, seg, t, sign) - centre;
    const Point round = perp(radial);
    const double c = std::abs(dot(along, round)) / (length(along) * length(round));
    return std::acos(std::clamp(c, -1.0, 1.0));
  };
  auto start_direction = [&] {
    const BezierSegment& c = sp.curves.front();
    const Point d = derivative_at(c, 0.0);
    return length(d) > 1e-9 ? d : c.end() - c.start();
  };
  auto end_direction = [&] {
    const BezierSegment& c = sp.curves.back();
    const Point d = derivative_at(c, 1.0);
    return length(d) > 1e-9 ? d : c.end() - c.start();
  };
  // The side may leave the start's disc only past whole segments, all inside
  // the ink: their pieces then follow the first part of the side that shows.
  auto into_start_disc = [&](std::size_t fb, std::size_t& next) {
    if (!sp.round_start) return false;
    const Point centre = sp.curves.front().start();
    const double r = sp.rs.front();
    auto inside = [&](std::size_t q) { return length(samples[q].p - centre) < r; };
    if (!inside(fb)) return false;
    std::size_t j = fb + 1;
    while (j < n && inside(j)) ++j;
    if (j >= n || samples[j - 1].seg != samples[j].seg) return false;
    const std::size_t m = samples[j].seg;  // the segment whose side leaves the disc
    for (std::size_t q = 0; q < m; ++q) {
      const std::vector<Stretch>& list = out[q];
      if (sp.straight[q] || list.size() != 1 || list[0].from || list[0].to || list[0].along || list[0].bridge) {
        return false;
      }
    }
    Stretch& first = out[m].front();
    if (first.bridge || first.from || first.t0 != 0.0) return false;
    double lo = samples[j - 1].t, hi = samples[j].t;
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      (length(side_at(sp, m, mid, sign) - centre) < r ? lo : hi) = mid;
    }
    const Point x = side_at(sp, m, hi, sign);
    if (dot(x - centre, start_direction()) > 0.0 || corner_turn(m, hi, centre) < 0.3490658503988659) return false;
    if (!hidden(0, j - 1, x, x) || !(hi + least < first.t1) || !long_enough(m, hi, first.t1, x, first.to)) {
      return false;
    }
    const double shown = length((first.to ? *first.to : side_at(sp, m, first.t1, sign)) - x);
    if (m > 0 && shown < shortest * static_cast<double>(m + 1)) return false;
    const double step = (first.t1 - hi) / static_cast<double>(m + 1);
    for (std::size_t q = 0; q < m; ++q) {
      out[q] = {Stretch{hi + step * static_cast<double>(q), hi + step * static_cast<double>(q + 1),
                        q == 0 ? std::optional<Point>(x) : std::nullopt, std::nullopt, false, m, {}}};
    }
    first.t0 = hi + step * static_cast<double>(m);
    if (m == 0) first.from = x;
    next = std::max(next, j);
    return true;
  };
  auto into_end_disc = [&](std::size_t fa) {
    if (!sp.round_end) return false;
    Stretch& last = out.back().back();
    const std::size_t ls = sp.curves.size() - 1;
    if (last.bridge || last.to || last.t1 != 1.0) return false;
    const Point centre = sp.curves.back().end();
    const double r = sp.re.back();
    auto inside = [&](std::size_t q) { return length(samples[q].p - centre) < r; };
    if (!inside(fa)) return false;
    std::size_t j = fa;
    while (j > 0 && inside(j)) --j;
    if (inside(j) || samples[j].seg != ls || samples[j + 1].seg != ls) return false;
    double lo = samples[j].t, hi = samples[j + 1].t;  // outside at lo, inside at hi
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      (length(side_at(sp, ls, mid, sign) - centre) < r ? hi : lo) = mid;
    }
    const Point x = side_at(sp, ls, lo, sign);
    if (dot(x - centre, end_direction()) < 0.0 || corner_turn(ls, lo, centre) < 0.3490658503988659) return false;
    if (!hidden(j + 1, n - 1, x, x) || !(last.t0 + least < lo) || !long_enough(ls, last.t0, lo, last.from, x)) {
      return false;
    }
    last.t1 = lo;
    last.to = x;
    return true;
  };
  // A fold that a round end cuts short: the side starts already turning
  // back (or is still turning back where it ends), so its loop has no
  // crossing within the section. When that branch lies within the end's
  // disc (all but) it goes, and the side starts (or ends) at the cusp, where
  // the cap meets it.
  auto from_round_end = [&](std::size_t fa, std::size_t fb) {
    const double slack = std::fmin(0.25, depth + 0.05);
    auto hugs = [&](std::size_t from, std::size_t to, Point centre, double r) {
      for (std::size_t q = from; q <= to; ++q) {
        if (length(samples[q].p - centre) > r + slack) return false;
      }
      return true;
    };
    // The cusp lies on the circle, or a little inside the disc where the
    // circle there lies inside the ink as well: the cap's end turns to meet
    // it and leaves out no ink.
    auto on_circle = [&](Point x, Point centre, double r) {
      const double off = length(x - centre) - r;
      if (off > slack || off < -near) return false;
      return off >= -slack || deep_inside(sp, centre + (x - centre) * (r / (r + off)), depth);
    };
    std::size_t seg = 0;
    if (sp.round_start && fa == 0 && fb + 1 < n && samples[fb].seg == 0 && !sp.straight[0]) {
      Stretch& first = out.front().front();
      const Point centre = sp.curves.front().start();
      const double r = sp.rs.front();
      const std::optional<double> t = bend_between(fb, fb + 1, 1.0, seg);
      if (t && !first.bridge && !first.from && first.t0 == 0.0 && *t + least < first.t1) {
        const Point x = side_at(sp, 0, *t, sign);
        if (on_circle(x, centre, r) && dot(x - centre, start_direction()) <= 0.0 && hugs(0, fb, centre, r) &&
            long_enough(0, *t, first.t1, x, first.to)) {
          first.t0 = *t;
          first.from = x;
          return true;
        }
      }
    }
    const std::size_t ls = sp.curves.size() - 1;
    if (sp.round_end && fb + 1 == n && fa > 0 && samples[fa].seg == ls && !sp.straight[ls]) {
      Stretch& last = out.back().back();
      const Point centre = sp.curves.back().end();
      const double r = sp.re.back();
      const std::optional<double> t = bend_between(fa - 1, fa, 1.0, seg);
      if (t && !last.bridge && !last.to && last.t1 == 1.0 && last.t0 + least < *t) {
        const Point x = side_at(sp, ls, *t, sign);
        if (on_circle(x, centre, r) && dot(x - centre, end_direction()) >= 0.0 && hugs(fa, n - 1, centre, r) &&
            long_enough(ls, last.t0, *t, last.from, x)) {
          last.t1 = *t;
          last.to = x;
          return true;
        }
      }
    }
    return false;
  };
  // A fold whose loop starts a few units from a round end (or ends so): the
  // few units before it go, and the cap reaches the fold's corner instead.
  auto cut_by_end = [&](std::size_t sa, double ta, std::size_t sb, double tb, Point corner) {
    if (sa != sb) return false;
    if (sp.round_start && sa == 0) {
      Stretch& first = out.front().front();
      if (!first.bridge && !first.from && first.t0 == 0.0 && tb + least < first.t1 &&
          !long_enough(0, 0.0, ta, std::nullopt, corner) && long_enough(0, tb, first.t1, corner, first.to)) {
        first.t0 = tb;
        first.from = corner;
        return true;
      }
    }
    const std::size_t ls = sp.curves.size() - 1;
    if (sp.round_end && sa == ls) {
      Stretch& last = out.back().back();
      if (!last.bridge && !last.to && last.t1 == 1.0 && last.t0 + least < ta &&
          !long_enough(ls, tb, 1.0, corner, std::nullopt) && long_enough(ls, last.t0, ta, last.from, corner)) {
        last.t1 = ta;
        last.to = corner;
        return true;
      }
    }
    return false;
  };
  // Two folds a few units either side of a joint between segments: the
  // first waits, uncut, for the second, and both are cut with one straight
  // line between their corners, split on the joint.
  struct Joint {
    std::size_t seg;
    double ta, tb;
    Point corner;
  };
  std::optional<Joint> near_joint;
  auto cut_about_joint = [&](const std::optional<Joint>& first, std::size_t sa, double ta, std::size_t sb, double tb,
                             Point corner) {
    if (sa != sb) return false;
    // Next to a straight segment the few units go, and the line's side
    // starts (or ends) on the corner, which lies on it or all but.
    auto on_line = [&](std::size_t line, Point p) {
      const Point a = side_at(sp, line, 0.0, sign), b = side_at(sp, line, 1.0, sign);
      return length(b - a) > 1e-9 && std::abs(cross(b - a, p - a)) / length(b - a) < 0.5;
    };
    if (sa + 1 < out.size() && sp.straight[sa + 1]) {
      Stretch& last = out[sa].back();
      Stretch& line = out[sa + 1].front();
      if (!last.bridge && !last.to && last.t1 == 1.0 && last.t0 + least < ta && !line.from && !line.bridge &&
          line.t0 == 0.0 && long_enough(sa, last.t0, ta, last.from, corner) &&
          !long_enough(sa, tb, 1.0, corner, std::nullopt) && on_line(sa + 1, corner)) {
        last.t1 = ta;
        last.to = corner;
        line.from = corner;
        return true;
      }
    }
    if (sa > 0 && sp.straight[sa - 1]) {
      Stretch& first = out[sa].front();
      Stretch& line = out[sa - 1].back();
      if (!first.bridge && !first.from && first.t0 == 0.0 && tb + least < first.t1 && !line.to && !line.bridge &&
          line.t1 == 1.0 && long_enough(sa, tb, first.t1, corner, first.to) &&
          !long_enough(sa, 0.0, ta, std::nullopt, corner) && on_line(sa - 1, corner)) {
        first.t0 = tb;
        first.from = corner;
        line.to = corner;
        return true;
      }
    }
    if (sa + 1 < out.size()) {
      const Stretch& last = out[sa].back();
      if (!last.bridge && !last.to && last.t1 == 1.0 && last.t0 + least < ta &&
          long_enough(sa, last.t0, ta, last.from, corner) && !long_enough(sa, tb, 1.0, corner, std::nullopt) &&
          !sp.straight[sa + 1]) {
        near_joint = Joint{sa, ta, tb, corner};
      }
    }
    if (!first || first->seg + 1 != sa) return false;
    Stretch& last = out[first->seg].back();
    Stretch& next = out[sa].front();
    if (last.bridge || last.to || last.t1 != 1.0 || !(last.t0 + least < first->ta)) return false;
    if (next.bridge || next.from || next.t0 != 0.0 || !(tb + least < next.t1)) return false;
    if (long_enough(sa, 0.0, ta, std::nullopt, corner) || !long_enough(sa, tb, next.t1, corner, next.to)) return false;
    if (length(corner - first->corner) >= 2.0 * shortest) return false;
    const Point mid = lerp(first->corner, corner, 0.5);
    last.t1 = first->ta;
    last.to = first->corner;
    out[first->seg].push_back(Stretch{first->tb, 1.0, first->corner, mid, true, std::nullopt, {}});
    next.t0 = tb;
    next.from = corner;
    out[sa].insert(out[sa].begin(), Stretch{0.0, ta, mid, corner, true, std::nullopt, {}});
    near_joint.reset();
    return true;
  };
  std::size_t k = 0;
  while (k < n) {
    if (!samples[k].fold) {
      ++k;
      continue;
    }
    std::size_t fa = k, fb = k;
    while (fb + 1 < n && samples[fb + 1].fold) ++fb;
    const std::optional<Joint> before_joint = near_joint;
    near_joint.reset();
    std::optional<Cut> cut;
    for (;;) {
      cut = crossing(fa, fb);
      if (!cut) break;
      // A further fold inside the loop is part of it.
      std::size_t next = fb + 1;
      while (next <= cut->j && !samples[next].fold) ++next;
      if (next > cut->j) break;
      fb = next;
      while (fb + 1 < n && samples[fb + 1].fold) ++fb;
    }
    k = fb + 1;
    if (cut) {
      std::size_t sa = 0, sb = 0;
      double ta = param_on(cut->i, cut->u, sa), tb = param_on(cut->j, cut->v, sb);
      // The crossing made exact on the true sides (Newton's method), only
      // near the crossing of the samples: the sides also meet wherever both
      // parameters are one (or zero), which is no crossing.
      auto miss = [&](double a, double b) { return length(side_at(sp, sa, a, sign) - side_at(sp, sb, b, sign)); };
      double a = ta, b = tb;
      for (int it = 0; it < 12; ++it) {
        const Point f = side_at(sp, sa, a, sign) - side_at(sp, sb, b, sign);
        if (length(f) < 1e-10) break;
        const Point da = heading(sa, a) * (1.0 / 2e-6), db = heading(sb, b) * (1.0 / 2e-6);
        const double det = cross(db, da);
        if (std::abs(det) < 1e-12) break;
        // da·x − db·y = −f
        a += cross(db, f) / det;
        b += cross(da, f) / det;
        a = std::clamp(a, 0.0, 1.0);
        b = std::clamp(b, 0.0, 1.0);
      }
      const double near_samples = 2.0 / fold_samples;
      if (miss(a, b) < 1e-6 && std::abs(a - ta) < near_samples && std::abs(b - tb) < near_samples) {
        ta = a;
        tb = b;
      } else if (miss(ta, tb) > 0.5 && samples[cut->i].seg == samples[cut->i + 1].seg &&
                 samples[cut->j].seg == samples[cut->j + 1].seg) {
        // Where a near cusp speeds the side up, Newton's method leaves the
        // crossing and the samples' own, on chords across the nib's disc,
        // lies units inside the ink: each side is sampled again finely
        // about it, the crossing of those samples nearest the last taken,
        // narrowing.
        constexpr int fine = 32;
        double ha = 3.0 * (samples[cut->i + 1].t - samples[cut->i].t);
        double hb = 3.0 * (samples[cut->j + 1].t - samples[cut->j].t);
        double na = ta, nb = tb;
        for (int round = 0; round < 8; ++round) {
          std::array<Point, fine + 1> pa, pb;
          std::array<double, fine + 1> qa, qb;
          for (int k = 0; k <= fine; ++k) {
            qa[k] = std::clamp(na - ha + 2.0 * ha * k / fine, 0.0, 1.0);
            qb[k] = std::clamp(nb - hb + 2.0 * hb * k / fine, 0.0, 1.0);
            pa[k] = side_at(sp, sa, qa[k], sign);
            pb[k] = side_at(sp, sb, qb[k], sign);
          }
          double best = std::numeric_limits<double>::infinity(), ba = na, bb = nb;
          for (int x = 0; x < fine; ++x) {
            for (int y = 0; y < fine; ++y) {
              if (!(qa[x] < qa[x + 1]) || !(qb[y] < qb[y + 1]) || (sa == sb && !(qa[x + 1] < qb[y]))) continue;
              const auto hit = edges_cross(pa[x], pa[x + 1], pb[y], pb[y + 1]);
              if (!hit) continue;
              const double at_a = qa[x] + (qa[x + 1] - qa[x]) * hit->first;
              const double at_b = qb[y] + (qb[y + 1] - qb[y]) * hit->second;
              const double d = std::abs(at_a - na) + std::abs(at_b - nb);
              if (d < best) {
                best = d;
                ba = at_a;
                bb = at_b;
              }
            }
          }
          if (!(best < std::numeric_limits<double>::infinity())) break;
          na = ba;
          nb = bb;
          ha *= 8.0 / fine;
          hb *= 8.0 / fine;
        }
        if (miss(na, nb) < 1e-6) {
          ta = na;
          tb = nb;
        }
      }
      const Point corner = side_at(sp, sa, ta, sign);
      const Point in = heading(sa, ta), onward = heading(sb, tb);
      const double turn = std::acos(std::clamp(dot(in, onward) / (length(in) * length(onward)), -1.0, 1.0));
      // A slight corner (under 20°) is drawn smooth, within its small error.
      if (turn < 0.3490658503988659) {
        if (sa == sb) {
          for (Stretch& st : out[sa]) {
            if (!st.bridge && st.t0 < ta && tb < st.t1) st.kept.emplace_back(ta, tb);
          }
        }
        continue;
      }
      if (hidden(cut->i + 1, cut->j, corner, corner) &&
          (cut_out(sa, ta, corner, sb, tb, corner, false) || cut_by_end(sa, ta, sb, tb, corner) ||
           cut_about_joint(before_joint, sa, ta, sb, tb, corner))) {
        continue;
      }
    }
    if (into_start_disc(fb, k) || into_end_disc(fa) || from_round_end(fa, fb)) continue;
    // The bridge leaves the side where it starts to bend hard towards the
    // fold (half the radius of the spine's own curve), where a curve still
    // follows it closely, and comes back to it where it stops; a fold that
    // bends so up to the section's end stays as it is.
    constexpr double level = 0.5;
    std::size_t a = fa, b = fb;
    while (a > 0 && bend_at(samples[a - 1].seg, samples[a - 1].t) >= level) --a;
    while (b + 1 < n && bend_at(samples[b + 1].seg, samples[b + 1].t) >= level) ++b;
    if (a == 0 || b + 1 >= n) continue;
    std::size_t s1 = 0, s2 = 0;
    const std::optional<double> c1 = bend_between(a - 1, a, level, s1), c2 = bend_between(b, b + 1, level, s2);
    if (!c1 || !c2) continue;
    const Point p1 = side_at(sp, s1, *c1, sign), p2 = side_at(sp, s2, *c2, sign);
    bool inside = hidden(a, b, p1, p2);
    for (int q = 1; q < 8 && inside; ++q) {
      const Point p = lerp(p1, p2, q / 8.0);
      inside = length(p - p1) < near || length(p - p2) < near || deep_inside(sp, p, depth);
    }
    if (inside) cut_out(s1, *c1, p1, s2, *c2, p2, true);
  }
  return out;
}

}  // namespace tv::expansion
