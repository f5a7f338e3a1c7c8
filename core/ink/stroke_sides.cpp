#include "core/ink/stroke_sides.h"

#include <algorithm>
#include <array>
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
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_loops.h"
#include "core/ink/stroke_side_folds.h"

namespace tv::expansion {
namespace {

// Signed: positive where the curve turns left.
double curvature(const Cubic& c, double t) {
  const BezierSegment s = segment_of(c);
  const Point d = derivative_at(s, t);
  const double l = length(d);
  return l < 1e-6 ? 0.0 : cross(d, second_derivative_at(s, t)) / (l * l * l);
}

// One part of a curve, between two parameters of the whole.
struct Piece {
  Cubic spine;
  double t0, t1;
};

Piece piece_between(const BezierSegment& whole, double t0, double t1) {
  return {t0 == 0.0 && t1 == 1.0 ? as_cubic(whole) : as_cubic(subsegment(whole, t0, t1)), t0, t1};
}

Point start_normal(const Cubic& c, Point running) {
  const Point ds = 3.0 * (c[1] - c[0]);
  return length(ds) < 1e-6 ? running : perp(ds) * (1.0 / length(ds));
}

Point end_normal(const Cubic& c, Point n0) {
  const Point de = 3.0 * (c[3] - c[2]);
  return length(de) < 1e-6 ? n0 : perp(de) * (1.0 / length(de));
}

constexpr int side_samples = 24;

// The step along a piece by which the edge's direction at its ends is
// read: past the reach of the radius's slope (read across 1e-4 of the
// parameter), so that a join of the width law's steps (every sixteenth of
// the segment, where pieces often end) does not turn it.
double direction_step(const Piece& piece) {
  return std::fmin(std::fmax(1e-2 * (piece.t1 - piece.t0), 3e-4), 0.5 * (piece.t1 - piece.t0));
}

}  // namespace

Point envelope_point(const BezierSegment& spine, double t, const RadiusLaw& law, double sign) {
  const Point d = derivative_at(spine, t);
  const double l = length(d);
  const double r = law.at(t);
  if (l < 1e-9) return point_at(spine, t);
  const Point tangent = d * (1.0 / l), normal = perp(tangent);
  if (law.linear) return point_at(spine, t) + normal * (sign * r);
  // The disc ahead grows by k of a unit a unit along: the edge touches it
  // behind its normal, where the discs on either side meet.
  const double k = std::clamp(law.slope(t) / l, -0.99, 0.99);
  return point_at(spine, t) + (tangent * -k + normal * (sign * std::sqrt(1.0 - k * k))) * r;
}

namespace {

// The true side of a piece at `sign` (1 left, −1 right): the spine moved
// along its normal by the radius, which grows linearly in the parameter,
// at evenly spaced parameters of the piece. `folds` is set where the
// radius is wider than the curve's own, so that the side turns back on
// itself (inside the ink).
std::vector<Point> true_side(const Cubic& spine, const Piece& piece, const RadiusLaw& law, double sign, bool& folds) {
  const BezierSegment whole = segment_of(spine);
  std::vector<Point> out;
  folds = false;
  for (int k = 0; k <= side_samples; ++k) {
    const double t = piece.t0 + (piece.t1 - piece.t0) * k / side_samples;
    const Point d = derivative_at(whole, t);
    const double l = length(d);
    if (l < 1e-9) continue;
    const double r = law.at(t);
    out.push_back(envelope_point(whole, t, law, sign));
    folds = folds || sign * r * cross(d, second_derivative_at(whole, t)) >= l * l * l;
  }
  return out;
}

// The edge the sweep leaves where the true side of a piece folds back on
// itself: the side sampled finely, each loop it makes about a fold left
// out from where it crosses itself, then `side_samples` + 1 points evenly
// spaced along what is left. None when the side still turns back (a fold
// that does not cross itself within the piece).
std::optional<std::vector<Point>> edge_about_fold(const Cubic& spine, const Piece& piece, const RadiusLaw& law,
                                                  double sign, std::optional<Point> from, std::optional<Point> to) {
  constexpr int fine = 8 * side_samples;
  const BezierSegment whole = segment_of(spine);
  std::vector<Point> pts;
  for (int k = 0; k <= fine; ++k) {
    const double t = piece.t0 + (piece.t1 - piece.t0) * k / fine;
    const Point d = derivative_at(whole, t);
    const double l = length(d);
    if (l < 1e-9) continue;
    pts.push_back(envelope_point(whole, t, law, sign));
  }
  if (pts.size() < 4) return std::nullopt;
  if (from) pts.front() = *from;
  if (to) pts.back() = *to;
  std::vector<Point> kept;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    kept.push_back(pts[i]);
    // The farthest edge ahead that crosses this one closes the loop.
    for (std::size_t j = pts.size() - 1; j-- > i + 2;) {
      const Point a = pts[i], b = pts[i + 1], c = pts[j], d = pts[j + 1];
      const Point r = b - a, q = d - c;
      const double den = cross(r, q);
      if (std::abs(den) < 1e-12) continue;
      const double u = cross(c - a, q) / den, v = cross(c - a, r) / den;
      if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
      kept.push_back(a + r * u);
      i = j;
      break;
    }
  }
  kept.push_back(pts.back());
  // Points that repeat give no direction; what is left must go forwards.
  std::vector<Point> path = {kept.front()};
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (length(kept[i] - path.back()) > 1e-3) path.push_back(kept[i]);
  }
  kept = std::move(path);
  if (kept.size() < 2) return std::nullopt;
  double total = 0.0;
  std::vector<double> run = {0.0};
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const Point e = kept[i] - kept[i - 1];
    if (i >= 2 && dot(e, kept[i - 1] - kept[i - 2]) < 0.0) return std::nullopt;
    total += length(e);
    run.push_back(total);
  }
  if (!(total > 1e-6)) return std::nullopt;
  std::vector<Point> out;
  std::size_t at = 0;
  for (int k = 0; k <= side_samples; ++k) {
    const double want = total * k / side_samples;
    while (at + 2 < run.size() && run[at + 1] < want) ++at;
    const double span = run[at + 1] - run[at];
    out.push_back(lerp(kept[at], kept[at + 1], span > 0.0 ? std::clamp((want - run[at]) / span, 0.0, 1.0) : 0.0));
  }
  return out;
}

// The handles of a side whose ends are fixed: along the true side's
// directions at its ends, their lengths those that bring the cubic nearest
// the true side in the least-squares sense. The first guess (the spine's
// handles scaled by how the curvature lengthens or shortens the side, and
// turned by the growth of the radius) stays when the solution is not a
// proper one.
Cubic fit_side(Cubic guess, const std::vector<Point>& truth) {
  const Point a = guess[0], b = guess[3];
  const Point da = guess[1] - a, db = guess[2] - b;
  const double la = length(da), lb = length(db);
  if (la < 1e-9 || lb < 1e-9 || truth.size() != side_samples + 1) return guess;
  const Point ta = da * (1.0 / la), tb = db * (1.0 / lb);
  const double chord = length(b - a);
  std::vector<double> params(truth.size());
  for (std::size_t k = 0; k < params.size(); ++k) params[k] = static_cast<double>(k) / side_samples;
  Cubic best = guess;
  // Solved, then each true point's parameter moved to its nearest point
  // on the cubic and solved again: a few rounds bring the handles close.
  for (int round = 0; round < 4; ++round) {
    const auto lengths = handle_lengths(a, ta, b, tb, truth, params);
    if (!lengths) break;
    const auto [alpha, beta] = *lengths;
    if (!(alpha > 1e-3 * chord) || !(beta > 1e-3 * chord) || alpha > 4 * chord || beta > 4 * chord) break;
    best = {a, a + ta * alpha, b + tb * beta, b};
    refine_parameters(segment_of(best), truth, params);
  }
  return best;
}

// The farther of the two ways a drawn side and its true side part: the
// most any point of one lies from the other. Both are sampled alike, so
// each point is looked for near its own place on the other; a miss only
// overstates the error.
double side_error(const Cubic& drawn, const std::vector<Point>& truth) {
  constexpr std::size_t window = 4;
  std::vector<Point> ours;
  const BezierSegment side = segment_of(drawn);
  for (int k = 0; k <= side_samples; ++k) ours.push_back(point_at(side, static_cast<double>(k) / side_samples));
  auto off = [](const std::vector<Point>& from, const std::vector<Point>& to) {
    double worst = 0.0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      const Point p = from[i];
      const std::size_t at = i * (to.size() - 1) / std::max<std::size_t>(from.size() - 1, 1);
      const std::size_t lo = at > window ? at - window : 0, hi = std::min(at + window, to.size() - 1);
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t k = lo; k < hi; ++k) {
        const Point d = p - nearest_on_edge(p, to[k], to[k + 1]);
        best = std::fmin(best, dot(d, d));
      }
      worst = std::fmax(worst, best);
    }
    return std::sqrt(worst);
  };
  return std::fmax(off(ours, truth), off(truth, ours));
}

// A fit that follows a side turning about a near cusp in one piece may keep
// handles that bulge the piece far out of the sweep: of the fit, its guess
// and either with shorter handles, the one nearest the true side, with its
// error (when `measure`). Only for handles long beside the chord, and only
// past a unit: the shorter handles of a piece nearly right would be turned
// by whole units.
Cubic nearer_side(const Cubic& fitted, const Cubic& guess, const std::vector<Point>& truth, bool measure,
                  double& error) {
  const double handles = length(fitted[1] - fitted[0]) + length(fitted[3] - fitted[2]);
  const bool long_handles = handles > 0.8 * length(fitted[3] - fitted[0]);
  error = measure || long_handles ? side_error(fitted, truth) : 0.0;
  if (!long_handles || !(error > 1.0)) return fitted;
  Cubic best = fitted;
  for (const Cubic& from : {fitted, guess}) {
    for (double scale : {1.0, 0.75, 0.5, 0.3}) {
      const Cubic c = {from[0], from[0] + (from[1] - from[0]) * scale, from[3] + (from[2] - from[3]) * scale,
                       from[3]};
      const double e = side_error(c, truth);
      if (e < error) {
        error = e;
        best = c;
      }
    }
  }
  return best;
}

struct SidePiece {
  Cubic side;
  double error = 0.0;  // where it does not fold
};

// The discs along a straight spine whose radius follows a curve, for the
// edge of their union. Where the radius grows or shrinks by a unit a unit
// or more, the discs there lie inside their neighbours and the envelope of
// the discs has no point: the edge is then the circle of the disc that
// holds them. The edge is read across the spine, as the height of the
// union above (sign 1) or below (−1) the spine's line at a distance along
// it.
struct StraightDiscs {
  Point from, along, across;  // the spine's start, its unit direction and left normal
  double length = 0.0;
  std::vector<double> s, r;  // each disc's distance along the spine and radius

  StraightDiscs(const Cubic& spine, const RadiusLaw& law) {
    from = spine[0];
    length = tv::length(spine[3] - spine[0]);
    along = length > 1e-9 ? (spine[3] - spine[0]) * (1.0 / length) : Point{1.0, 0.0};
    across = perp(along);
    constexpr int samples = 256;
    for (int k = 0; k <= samples; ++k) {
      const double t = static_cast<double>(k) / samples;
      s.push_back(t * length);
      r.push_back(law.at(t));
    }
  }
  // The edge's height at distance x along the spine; 0 where no disc reaches.
  double height(double x) const {
    double most = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const double d = x - s[k];
      if (std::abs(d) < r[k]) most = std::fmax(most, std::sqrt(r[k] * r[k] - d * d));
    }
    return most;
  }
  Point edge(double x, double sign) const { return from + along * x + across * (sign * height(x)); }
  // The disc whose circle the edge follows at x.
  std::size_t owner(double x) const {
    double most = 0.0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const double d = x - s[k];
      if (std::abs(d) < r[k] && std::sqrt(r[k] * r[k] - d * d) > most) {
        most = std::sqrt(r[k] * r[k] - d * d);
        at = k;
      }
    }
    return at;
  }
  // Where the edge leaves the circle of the first disc (`at_end` false) or
  // meets the last one's: the point of that circle, on side `sign`, past
  // which no other disc reaches beyond it. None when another disc holds
  // it all.
  std::optional<Point> end_circle_touch(bool at_end, double sign) const {
    const std::size_t e = at_end ? s.size() - 1 : 0;
    const double c = s[e], re = r[e];
    auto own = [&](double x) { return std::sqrt(std::fmax(re * re - (x - c) * (x - c), 0.0)); };
    auto others = [&](double x) {
      double most = 0.0;
      for (std::size_t k = 0; k < s.size(); ++k) {
        const double d = x - s[k];
        if (k != e && std::abs(d) < r[k]) most = std::fmax(most, std::sqrt(r[k] * r[k] - d * d));
      }
      return most;
    };
    constexpr double tolerance = 0.02;
    auto beyond = [&](double x) { return others(x) > own(x) + tolerance; };
    // From the disc's far point back along the spine to its near one.
    constexpr int steps = 256;
    const double dir = at_end ? -1.0 : 1.0;
    double clear = c - dir * re;
    for (int k = 1; k <= steps; ++k) {
      const double x = c - dir * re + dir * 2.0 * re * k / steps;
      if (beyond(x)) {
        double lo = clear, hi = x;  // lo clear, hi covered
        for (int it = 0; it < 40; ++it) {
          const double mid = 0.5 * (lo + hi);
          (beyond(mid) ? hi : lo) = mid;
        }
        return from + along * lo + across * (sign * own(lo));
      }
      clear = x;
    }
    return std::nullopt;
  }
  double distance_along(Point p) const { return dot(p - from, along); }
};

// Whether the envelope of the discs has a point at t: the radius changes
// by less than a unit a unit.
bool envelope_holds(const Cubic& spine, const RadiusLaw& law, double t) {
  const double l = length(derivative_at(segment_of(spine), t));
  return l > 1e-9 && std::abs(law.slope(t) / l) < 0.99;
}

// Whether it has one all along the segment, where it is the sweep's edge.
bool envelope_holds_throughout(const Cubic& spine, const RadiusLaw& law) {
  constexpr int steps = 64;
  for (int k = 0; k <= steps; ++k) {
    if (!envelope_holds(spine, law, static_cast<double>(k) / steps)) return false;
  }
  return true;
}

// One side of one piece of a curve: the ends moved along the end normals
// n0 and n1 by the radius there (or put on a fold's corner), the handles
// fitted to the true side. A line's sides are its own handles moved, which
// is exact. `measure`: the error is wanted.
SidePiece straight_discs_side(const Cubic& whole, const Piece& piece, const RadiusLaw& law, bool measure, double sign,
                              bool envelope_start, bool envelope_end);

SidePiece offset_side(const Cubic& whole, const Piece& piece, Point n0, Point n1, const RadiusLaw& law, bool line,
                      bool measure, double sign, const std::optional<Point>& from, const std::optional<Point>& to,
                      bool straight_spine = false, bool section_start = false, bool section_end = false) {
  if (straight_spine && !law.linear && !from && !to && !envelope_holds_throughout(whole, law)) {
    return straight_discs_side(whole, piece, law, measure, sign, section_start, section_end);
  }
  const Cubic& c = piece.spine;
  const double r0 = law.at(piece.t0), r1 = law.at(piece.t1);
  const double span = (piece.t1 - piece.t0) / 3.0;
  const Point grow0 = n0 * (law.linear ? (r1 - r0) / 3.0 : law.slope(piece.t0) * span);
  const Point grow1 = n1 * (law.linear ? (r1 - r0) / 3.0 : law.slope(piece.t1) * span);
  const double k0 = line ? 0.0 : curvature(c, 0.0), k1 = line ? 0.0 : curvature(c, 1.0);
  const Point h0 = c[1] - c[0], h1 = c[3] - c[2];
  SidePiece out;
  bool folds = false;
  const std::vector<Point> truth = line ? std::vector<Point>{} : true_side(whole, piece, law, sign, folds);
  Cubic guess;
  guess[0] = from ? *from : law.linear ? c[0] + sign * r0 * n0 : envelope_point(segment_of(whole), piece.t0, law, sign);
  guess[3] = to ? *to : law.linear ? c[3] + sign * r1 * n1 : envelope_point(segment_of(whole), piece.t1, law, sign);
  if (line && r0 != r1 && !from && !to) {
    // A line whose radius grows evenly: its side is the line touching both
    // end discs, behind their normals as the radius grows (k a unit along).
    const double l = length(c[3] - c[0]);
    const double k = l > 1e-9 ? (r1 - r0) / l : 0.0;
    if (std::abs(k) < 0.99) {
      const Point t = (c[3] - c[0]) * (1.0 / l), n = perp(t);
      const Point touch = t * -k + n * (sign * std::sqrt(1.0 - k * k));
      guess[0] = c[0] + touch * r0;
      guess[3] = c[3] + touch * r1;
    }
  }
  guess[1] = guess[0] + h0 * std::fmax(1.0 - sign * r0 * k0, 0.0) + sign * grow0;
  guess[2] = guess[3] - h1 * std::fmax(1.0 - sign * r1 * k1, 0.0) - sign * grow1;
  if (!law.linear) {
    // Along the edge of the sweep at both ends, so that pieces and the
    // round ends meet it smoothly.
    const BezierSegment spine = segment_of(whole);
    // On a curve the law's steps follow its length, and turn the edge
    // where they join; on a line they are even, and the edge is smooth.
    const double eps = straight_spine ? 1e-4 * (piece.t1 - piece.t0) : direction_step(piece);
    Point d0 = envelope_point(spine, piece.t0 + eps, law, sign) - envelope_point(spine, piece.t0, law, sign);
    Point d1 = envelope_point(spine, piece.t1, law, sign) - envelope_point(spine, piece.t1 - eps, law, sign);
    if (!straight_spine) {
      // Where the law's steps join, the radius's slope changes at once and
      // the envelope there runs back on itself about the joint's disc: read
      // across it, the edge's direction can point backwards and hook the
      // side into a sliver of no ink. It is read on either side of the join,
      // clear of it, and the two agree, so that the pieces meeting there
      // stay smooth.
      auto across = [&](double t) {
        constexpr double clear = 2e-4;  // past the slope's reach
        Point d{};
        if (t - clear - eps >= 0.0) {
          const Point before =
              envelope_point(spine, t - clear, law, sign) - envelope_point(spine, t - clear - eps, law, sign);
          if (length(before) > 1e-12) d = d + unit(before);
        }
        if (t + clear + eps <= 1.0) {
          const Point after =
              envelope_point(spine, t + clear + eps, law, sign) - envelope_point(spine, t + clear, law, sign);
          if (length(after) > 1e-12) d = d + unit(after);
        }
        return d;
      };
      auto on_join = [](double t) {
        const double x = t * 16.0;
        return t > 0.0 && t < 1.0 && std::abs(x - std::round(x)) < 1e-9;
      };
      if (on_join(piece.t0)) {
        if (const Point d = across(piece.t0); length(d) > 1e-9) d0 = d;
      }
      if (on_join(piece.t1)) {
        if (const Point d = across(piece.t1); length(d) > 1e-9) d1 = d;
      }
    }
    if (!from && length(d0) > 1e-12) guess[1] = guess[0] + unit(d0) * length(guess[1] - guess[0]);
    if (!to && length(d1) > 1e-12) guess[2] = guess[3] - unit(d1) * length(guess[3] - guess[2]);
  }
  out.side = guess;
  if (line) return out;
  if (folds) {
    // A fold kept in the piece (a slight one, or one whose cut would leave
    // a side of a few units): the cubic follows the sweep's edge about it,
    // smooth where it is smooth, rather than the side's loop, which would
    // hook it back on itself.
    const std::optional<std::vector<Point>> edge = edge_about_fold(whole, piece, law, sign, from, to);
    if (!edge) return out;
    const Point e0 = (*edge)[1] - (*edge)[0], e1 = (*edge)[side_samples] - (*edge)[side_samples - 1];
    const double third = length(guess[3] - guess[0]) / 3.0;
    if (!(length(guess[1] - guess[0]) > 1e-9) || dot(guess[1] - guess[0], e0) <= 0.0) {
      guess[1] = guess[0] + unit(e0) * third;
    }
    if (!(length(guess[3] - guess[2]) > 1e-9) || dot(guess[3] - guess[2], e1) <= 0.0) {
      guess[2] = guess[3] - unit(e1) * third;
    }
    out.side = fit_side(guess, *edge);
    if (measure) out.error = side_error(out.side, *edge);
    return out;
  }
  if (truth.size() < 2) return out;
  // About a near cusp the curvature at an end scales the outer side's
  // handle by far more than the side is long there; a handle longer than
  // the whole side hooks it out into a spike when the fit keeps the guess.
  double along = 0.0;
  for (std::size_t k = 1; k < truth.size(); ++k) along += length(truth[k] - truth[k - 1]);
  for (const auto& [end, handle] : {std::pair{0, 1}, std::pair{3, 2}}) {
    const Point h = guess[handle] - guess[end];
    if (length(h) > along) guess[handle] = guess[end] + h * (along / length(h));
  }
  double error = 0.0;
  out.side = nearer_side(fit_side(guess, truth), guess, truth, measure, error);
  if (measure) out.error = error;
  return out;
}

// The side of a piece of a straight spine whose radius follows a curve:
// the edge of the union of its discs, from end to end. A piece that ends
// the section ends where the envelope touches the end disc, so that the
// round cap meets it on its circle, while the envelope is there; every
// other end lies on the edge straight across the spine.
SidePiece straight_discs_side(const Cubic& whole, const Piece& piece, const RadiusLaw& law, bool measure, double sign,
                              bool envelope_start, bool envelope_end) {
  const StraightDiscs discs(whole, law);
  const BezierSegment spine = segment_of(whole);
  // The ends of the segment's side: on the envelope at a section's end
  // while it is there, otherwise on the edge straight across the spine. A
  // section's end whose point lies inside the other discs (the end disc all
  // but held by its neighbours), or off the end circle (held there), is
  // where the edge meets the end circle, so that the round end is that
  // circle's.
  auto hidden = [&](Point p, double r_end, Point c_end) {
    const double x = discs.distance_along(p);
    return discs.height(x) > std::abs(dot(p - discs.from, discs.across)) + 0.05 ||
           std::abs(length(p - c_end) - r_end) > 0.05;
  };
  auto segment_end = [&](bool at_end, bool section_end, bool& on_envelope) {
    const double t = at_end ? 1.0 : 0.0;
    on_envelope = section_end && envelope_holds(whole, law, t);
    Point p = on_envelope ? envelope_point(spine, t, law, sign) : discs.edge(t * discs.length, sign);
    if (section_end && hidden(p, law.at(t), at_end ? whole[3] : whole[0])) {
      if (const std::optional<Point> q = discs.end_circle_touch(at_end, sign)) {
        p = *q;
        on_envelope = false;
      }
    }
    return p;
  };
  bool env_start = false, env_end = false;
  const Point start = segment_end(false, envelope_start, env_start);
  const Point end = segment_end(true, envelope_end, env_end);
  const double x_start = discs.distance_along(start), x_end = discs.distance_along(end);
  SidePiece out;
  if (!(x_end - x_start > 1e-6)) {
    const Point a = piece.t0 == 0.0 ? start : discs.edge(piece.t0 * discs.length, sign);
    const Point b = piece.t1 == 1.0 ? end : discs.edge(piece.t1 * discs.length, sign);
    out.side = {a, lerp(a, b, 1.0 / 3.0), lerp(a, b, 2.0 / 3.0), b};
    return out;
  }
  // The pieces share the edge by its length, not by the spine's: where a
  // disc holds its neighbours the edge runs about its circle over a few
  // units of the spine.
  constexpr int runs = 128;
  std::vector<double> run_x(runs + 1), run_length(runs + 1, 0.0);
  Point before = start;
  for (int k = 0; k <= runs; ++k) {
    run_x[k] = x_start + (x_end - x_start) * k / runs;
    const Point p = k == 0 ? start : k == runs ? end : discs.edge(run_x[k], sign);
    if (k > 0) run_length[k] = run_length[k - 1] + length(p - before);
    before = p;
  }
  auto x_of_length = [&](double want) {
    const auto it = std::lower_bound(run_length.begin(), run_length.end(), want);
    const std::size_t k = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(it - run_length.begin(), 1, runs));
    const double span = run_length[k] - run_length[k - 1];
    const double f = span > 0.0 ? (want - run_length[k - 1]) / span : 0.0;
    return run_x[k - 1] + (run_x[k] - run_x[k - 1]) * f;
  };
  auto length_at_x = [&](double x) {
    const double f = std::clamp((x - x_start) / (x_end - x_start), 0.0, 1.0) * runs;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(f), runs - 1);
    return run_length[k] + (run_length[k + 1] - run_length[k]) * (f - static_cast<double>(k));
  };
  // Where one disc holds its neighbours and the next ones come out of it,
  // the edge leaves its circle on a corner: a piece ends there.
  std::optional<double> corner_x;
  {
    std::size_t jump = 8, at = 0;
    std::size_t before_owner = discs.owner(run_x[0]);
    for (int k = 1; k <= runs; ++k) {
      const std::size_t o = discs.owner(run_x[k]);
      const std::size_t d = o > before_owner ? o - before_owner : before_owner - o;
      if (d > jump) {
        jump = d;
        at = static_cast<std::size_t>(k);
      }
      before_owner = o;
    }
    if (at > 0) {
      double lo = run_x[at - 1], hi = run_x[at];
      const std::size_t a_owner = discs.owner(lo), b_owner = discs.owner(hi);
      for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi);
        const std::size_t o = discs.owner(mid);
        const std::size_t to_a = o > a_owner ? o - a_owner : a_owner - o, to_b = o > b_owner ? o - b_owner : b_owner - o;
        (to_a <= to_b ? lo : hi) = mid;
      }
      corner_x = 0.5 * (lo + hi);
    }
  }
  const double total = run_length[runs];
  const int pieces_count = std::max(1, static_cast<int>(std::lround(1.0 / (piece.t1 - piece.t0))));
  std::optional<double> corner_share, corner_length;
  if (corner_x && pieces_count >= 2 && total > 0.0) {
    corner_length = length_at_x(*corner_x);
    const int j = std::clamp(static_cast<int>(std::lround(*corner_length / total * pieces_count)), 1,
                             pieces_count - 1);
    corner_share = static_cast<double>(j) / pieces_count;
  }
  auto x_at = [&](double share) {
    share = std::clamp(share, 0.0, 1.0);
    if (corner_share) {
      if (std::abs(share - *corner_share) < 1e-9) return *corner_x;
      return share < *corner_share
                 ? x_of_length(share / *corner_share * *corner_length)
                 : x_of_length(*corner_length + (share - *corner_share) / (1.0 - *corner_share) * (total - *corner_length));
    }
    return x_of_length(share * total);
  };
  auto point_at_share = [&](double share) {
    return share <= 0.0 ? start : share >= 1.0 ? end : discs.edge(x_at(share), sign);
  };
  const Point a = point_at_share(piece.t0), b = point_at_share(piece.t1);
  const bool env0 = env_start && piece.t0 == 0.0, env1 = env_end && piece.t1 == 1.0;
  const double third = length(b - a) / 3.0;
  out.side = {a, a + discs.along * third, b - discs.along * third, b};
  if (!(length(b - a) > 1e-6)) return out;
  std::vector<Point> truth;
  for (int k = 0; k <= side_samples; ++k) {
    truth.push_back(point_at_share(piece.t0 + (piece.t1 - piece.t0) * k / side_samples));
  }
  truth.front() = a;
  truth.back() = b;
  // The edge's directions at the ends, as the discs' union leaves them.
  const double xa = discs.distance_along(a), xb = discs.distance_along(b);
  const double eps = 1e-3 * std::fmax(std::abs(xb - xa), 1e-3);
  auto heading = [&](Point p, double x, bool ahead) {
    const Point q = discs.edge(ahead ? x + eps : x - eps, sign);
    const Point d = ahead ? q - p : p - q;
    return length(d) > 1e-12 ? unit(d) : discs.along;
  };
  const Point d0 = env0 ? unit(envelope_point(spine, direction_step(piece), law, sign) - a) : heading(a, xa, true);
  const Point d1 = env1 ? unit(b - envelope_point(spine, 1.0 - direction_step(piece), law, sign))
                        : heading(b, xb, false);
  Cubic guess = {a, a + d0 * third, b - d1 * third, b};
  double error = 0.0;
  out.side = nearer_side(fit_side(guess, truth), guess, truth, measure, error);
  if (measure) out.error = error;
  return out;
}

// How `n` pieces share the stretches of one segment's side: a bridge takes
// one, every other stretch at least one and the rest by their lengths in
// parameter. None when there are fewer pieces than stretches.
std::optional<std::vector<int>> share_pieces(const std::vector<Stretch>& stretches, int n) {
  const int m = static_cast<int>(stretches.size());
  if (m == 0 || n < m) return std::nullopt;
  std::vector<int> out(stretches.size(), 1);
  double total = 0.0;
  int drawn = 0;  // the stretches that follow the side
  for (const Stretch& s : stretches) {
    if (s.bridge) continue;
    total += s.t1 - s.t0;
    ++drawn;
  }
  if (drawn == 0) {
    out.back() += n - m;
    return out;
  }
  const int spread = n - m + drawn;
  for (int left = n - m; left > 0; --left) {
    std::size_t best = 0;
    double most = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < stretches.size(); ++k) {
      if (stretches[k].bridge) continue;
      const double want = (stretches[k].t1 - stretches[k].t0) / total * spread - out[k];
      if (want > most) {
        most = want;
        best = k;
      }
    }
    ++out[best];
  }
  return out;
}

// Where the side of a stretch of segment `seg` nearly folds (the nib almost
// as wide as the spine's own curve, so that the side turns hard there on a
// few units), its pieces may end on the tightest turn, which a cubic from
// either side follows closely: their ends in the segment's parameter, evenly
// spaced on both sides of it, and which piece starts on the turn. None
// without such a turn inside the stretch.
struct TurnBounds {
  std::vector<double> bounds;
  std::size_t at = 0;
};
std::optional<TurnBounds> bounds_on_turn(const SectionSpine& sp, std::size_t seg, const Stretch& st, int count,
                                         double sign) {
  if (count < 2 || sp.straight[seg]) return std::nullopt;
  const BezierSegment& c = sp.curves[seg];
  auto bend = [&](double t) {
    const Point d = derivative_at(c, t);
    const double l = length(d);
    const double r = sp.law[seg].at(t);
    return l < 1e-9 ? 0.0 : sign * r * cross(d, second_derivative_at(c, t)) / (l * l * l);
  };
  constexpr int steps = 64;
  double peak = st.t0, most = -std::numeric_limits<double>::infinity();
  for (int k = 1; k < steps; ++k) {
    const double t = st.t0 + (st.t1 - st.t0) * k / steps;
    if (const double b = bend(t); b > most) {
      most = b;
      peak = t;
    }
  }
  double lo = std::fmax(peak - (st.t1 - st.t0) / steps, st.t0), hi = std::fmin(peak + (st.t1 - st.t0) / steps, st.t1);
  for (int it = 0; it < 50; ++it) {
    const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
    if (bend(a) > bend(b)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  peak = 0.5 * (lo + hi);
  most = bend(peak);
  // A turn at least half as tight as a fold's, and tighter than at the
  // stretch's ends: a peak of the bend inside it.
  constexpr double hard = 0.5, above_ends = 0.1;
  if (!(most >= hard) || !(most >= std::fmax(bend(st.t0), bend(st.t1)) + above_ends)) return std::nullopt;
  const int before = std::clamp(static_cast<int>(std::lround(count * (peak - st.t0) / (st.t1 - st.t0))), 1, count - 1);
  TurnBounds out;
  out.at = static_cast<std::size_t>(before);
  for (int i = 0; i < before; ++i) out.bounds.push_back(st.t0 + (peak - st.t0) * i / before);
  for (int i = 0; i < count - before; ++i) out.bounds.push_back(peak + (st.t1 - peak) * i / (count - before));
  out.bounds.push_back(st.t1);
  return out;
}

// Piece ends evenly spaced along the side itself rather than along the
// spine's parameter: about a tight turn of the spine (a near cusp) the
// outer side sweeps round the nib's disc within a few hundredths of the
// parameter, where pieces even in the parameter cut across the bulge. Only
// where an even piece would turn by more than a right angle.
std::vector<double> bounds_by_side_length(const SectionSpine& sp, std::size_t seg, const Stretch& st, int count,
                                          double sign) {
  constexpr int steps = 256;
  const BezierSegment& c = sp.curves[seg];
  std::vector<double> even;
  for (int i = 0; i < count; ++i) even.push_back(st.t0 + (st.t1 - st.t0) * i / count);
  even.push_back(st.t1);
  // Only where one even piece would turn by more than a right angle.
  bool tight = false;
  for (int i = 0; i < count && !tight; ++i) {
    double turn = 0.0;
    Point before_d{};
    for (int k = 0; k <= 16; ++k) {
      const Point d = derivative_at(c, even[i] + (even[i + 1] - even[i]) * k / 16);
      if (!(length(d) > 1e-9)) continue;
      turn += angle_between(before_d, d);  // none yet while before_d is zero
      before_d = d;
    }
    tight = turn > 1.5707963267948966;
  }
  if (!tight) return even;
  std::vector<double> ts(steps + 1), run(steps + 1, 0.0);
  Point before{};
  for (int k = 0; k <= steps; ++k) {
    ts[k] = st.t0 + (st.t1 - st.t0) * k / steps;
    const Point p = envelope_point(c, ts[k], sp.law[seg], sign);
    if (k > 0) run[k] = run[k - 1] + length(p - before);
    before = p;
  }
  std::vector<double> out = {st.t0};
  const double total = run[steps];
  for (int i = 1; i < count; ++i) {
    if (!(total > 1e-9)) {
      out.push_back(st.t0 + (st.t1 - st.t0) * i / count);
      continue;
    }
    const double want = total * i / count;
    const auto it = std::lower_bound(run.begin(), run.end(), want);
    const std::size_t k = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(it - run.begin(), 1, steps));
    const double span = run[k] - run[k - 1];
    const double f = span > 0.0 ? (want - run[k - 1]) / span : 0.0;
    out.push_back(ts[k - 1] + (ts[k] - ts[k - 1]) * f);
  }
  out.push_back(st.t1);
  return out;
}

// The pieces of one side of segment `s`, `running` the normal carried from
// the segment before.
std::vector<SidePiece> segment_side(const SectionSpine& sp, std::size_t s, int n, Point& running, bool measure,
                                    double sign, const std::vector<Stretch>* given) {
  std::optional<std::vector<int>> shares = given ? share_pieces(*given, n) : std::nullopt;
  const std::vector<Stretch>& stretches = shares ? *given : whole_segment;
  if (!shares) shares = std::vector<int>{n};
  std::vector<SidePiece> out;
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    const Stretch& st = stretches[k];
    const int count = (*shares)[k];
    if (st.bridge) {
      for (int i = 0; i < count; ++i) {
        const Point a = lerp(*st.from, *st.to, static_cast<double>(i) / count);
        const Point b = lerp(*st.from, *st.to, static_cast<double>(i + 1) / count);
        // A short straight piece keeps its handles on its ends, where whole
        // units cannot turn them back on each other.
        const bool short_piece = length(b - a) < shortest_stretch;
        out.push_back({{a, short_piece ? a : lerp(a, b, 1.0 / 3.0), short_piece ? b : lerp(a, b, 2.0 / 3.0), b},
                       0.0});
      }
      continue;
    }
    const std::size_t of = st.along.value_or(s);
    const BezierSegment& whole = sp.curves[of];
    auto pieces = [&](const std::vector<double>& bounds, Point& normal, bool errors) {
      std::vector<SidePiece> made;
      for (int i = 0; i < count; ++i) {
        const Piece piece =
            piece_between(whole, bounds[static_cast<std::size_t>(i)], bounds[static_cast<std::size_t>(i) + 1]);
        const Point n0 = start_normal(piece.spine, normal);
        const Point n1 = end_normal(piece.spine, n0);
        normal = n1;
        made.push_back(offset_side(as_cubic(whole), piece, n0, n1, sp.law[of], sp.straight[of], errors, sign,
                                   i == 0 ? st.from : std::nullopt, i + 1 == count ? st.to : std::nullopt,
                                   sp.line[of], of == 0, of + 1 == sp.curves.size()));
      }
      return made;
    };
    // Piece ends that fall in a slight fold kept whole move out of it, to
    // the nearer side.
    auto clear_of_folds = [&](std::vector<double>& bounds) {
      const double pad = 0.02 * (st.t1 - st.t0);
      for (std::size_t i = 1; i + 1 < bounds.size(); ++i) {
        for (const auto& [a, b] : st.kept) {
          if (!(bounds[i] > a - pad && bounds[i] < b + pad)) continue;
          const double moved = bounds[i] - (a - pad) < (b + pad) - bounds[i] ? a - pad : b + pad;
          if (moved > bounds[i - 1] + pad && moved < bounds[i + 1] - pad) bounds[i] = moved;
        }
      }
    };
    std::vector<double> even;
    for (int i = 0; i < count; ++i) even.push_back(st.t0 + (st.t1 - st.t0) * i / count);
    even.push_back(st.t1);
    if (count > 1 && !sp.line[of]) even = bounds_by_side_length(sp, of, st, count, sign);
    clear_of_folds(even);
    std::optional<TurnBounds> turn = bounds_on_turn(sp, of, st, count, sign);
    if (turn) clear_of_folds(turn->bounds);
    if (!turn) {
      for (SidePiece& p : pieces(even, running, measure)) out.push_back(p);
      continue;
    }
    // The pieces that keep nearer the true side.
    auto worst = [](const std::vector<SidePiece>& v) {
      double w = 0.0;
      for (const SidePiece& p : v) w = std::fmax(w, p.error);
      return w;
    };
    Point normal_even = running, normal_turn = running;
    std::vector<SidePiece> a = pieces(even, normal_even, true), b = pieces(turn->bounds, normal_turn, true);
    // On the turn the handles may be too short for whole units: laid on
    // their node, they leave the curve turning there by what the far
    // handles say, which must then be a corner, never a kink.
    const Cubic& into = b[turn->at - 1].side;
    const Cubic& onward = b[turn->at].side;
    constexpr double handle_kept = 2.0;
    const bool held = length(into[3] - into[2]) >= handle_kept && length(onward[1] - onward[0]) >= handle_kept;
    const Point in = into[3] - into[1], on = onward[2] - onward[0];
    const bool corner =
        length(in) > 1e-9 && length(on) > 1e-9 && dot(in, on) < cos_25_degrees * length(in) * length(on);
    const bool take_turn = (held || corner) && worst(b) < worst(a);
    running = take_turn ? normal_turn : normal_even;
    for (SidePiece& p : take_turn ? b : a) {
      if (!measure) p.error = 0.0;
      out.push_back(p);
    }
  }
  return out;
}

bool is_thin(const SectionSpine& sp);

// The pieces a thin nib's sides need on a curve: a side moved by one whole
// vector keeps its width only while the spine turns little, so each piece
// turns by at most 30°.
int thin_count(const BezierSegment& c) {
  constexpr int steps = 64;
  double turn = 0.0;
  Point before{};
  for (int k = 0; k <= steps; ++k) {
    const Point d = derivative_at(c, static_cast<double>(k) / steps);
    if (!(length(d) > 1e-9)) continue;
    turn += angle_between(before, d);  // none yet while before is zero
    before = d;
  }
  return std::clamp(static_cast<int>(std::ceil(turn / 0.5235987755982988 - 1e-9)), 1, max_side_pieces);
}

}  // namespace

SectionSpine section_spine(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush,
                           bool whole_units) {
  SectionSpine sp;
  sp.whole_units = whole_units;
  if (!segs.empty() && !is_loop(section)) {
    sp.round_start = !section.nodes[segs.front().start].cap;
    sp.round_end = !section.nodes[segs.back().end].cap;
  }
  for (const ContourSegment& seg : segs) {
    const BezierSegment& c = seg.curve;
    sp.curves.push_back(c.kind == SegmentKind::Line
                            ? BezierSegment::cubic(c.pts[0], lerp(c.pts[0], c.pts[1], 1.0 / 3.0),
                                                   lerp(c.pts[0], c.pts[1], 2.0 / 3.0), c.pts[1])
                            : to_cubic(c));
    sp.law.push_back(radius_law(brush, section.nodes[seg.start].w, section.nodes[seg.end].w, sp.curves.back(),
                                c.kind == SegmentKind::Line));
    // A line whose radius follows a curve has curved sides.
    sp.straight.push_back(c.kind == SegmentKind::Line && sp.law.back().linear);
    sp.line.push_back(c.kind == SegmentKind::Line);
    sp.rs.push_back(sp.law.back().rs);
    sp.re.push_back(sp.law.back().re);
  }
  return sp;
}

double RadiusLaw::at(double t) const {
  if (linear) return rs + (re - rs) * t;
  const double x = std::clamp(t, 0.0, 1.0) * 16.0;
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(x), 15);
  const double share = arc[i] + (arc[i + 1] - arc[i]) * (x - static_cast<double>(i));
  const double c = std::clamp(w0 + (w1 - w0) * share, 0.0, 1.0);
  return std::fmax(min + (max - min) * std::pow(c, std::fmax(gamma, 0.1)), 1.0) / 2.0;
}

double RadiusLaw::slope(double t) const {
  constexpr double h = 1e-4;
  const double a = std::clamp(t - h, 0.0, 1.0), b = std::clamp(t + h, 0.0, 1.0);
  return (at(b) - at(a)) / (b - a);
}

std::optional<StraightEdge> straight_edge(Point a, Point b, const RadiusLaw& law, double sign) {
  const Cubic line = {a, lerp(a, b, 1.0 / 3.0), lerp(a, b, 2.0 / 3.0), b};
  const StraightDiscs discs(line, law);
  const std::optional<Point> leave = discs.end_circle_touch(false, sign), meet = discs.end_circle_touch(true, sign);
  if (!leave || !meet) return std::nullopt;
  const double x0 = discs.distance_along(*leave), x1 = discs.distance_along(*meet);
  if (!(x1 - x0 > 1e-6)) return std::nullopt;
  const double eps = 1e-3 * (x1 - x0), xm = 0.5 * (x0 + x1);
  auto heading = [&](Point from, Point to) { return length(to - from) > 1e-12 ? unit(to - from) : discs.along; };
  StraightEdge out;
  out.leave = *leave;
  out.middle = discs.edge(xm, sign);
  out.middle_dir = heading(discs.edge(xm - eps, sign), discs.edge(xm + eps, sign));
  out.meet = *meet;
  return out;
}

RadiusLaw radius_law(const Brush& brush, std::optional<double> w0, std::optional<double> w1, const BezierSegment& curve,
                     bool line) {
  RadiusLaw law;
  law.min = brush.min;
  law.max = brush.max;
  law.gamma = brush.gamma;
  law.w0 = w0.value_or(1.0);
  law.w1 = w1.value_or(1.0);
  law.rs = stroke_radius(brush, w0);
  law.re = stroke_radius(brush, w1);
  for (std::size_t i = 0; i <= 16; ++i) law.arc[i] = static_cast<double>(i) / 16.0;
  // Even pressure, or the straight curve on a line with both ends inside
  // the width law's range: the radius grows evenly in the parameter.
  const double c0 = std::clamp(law.w0, 0.0, 1.0), c1 = std::clamp(law.w1, 0.0, 1.0);
  if (law.rs == law.re && c0 == c1) return law;
  if (line && std::fmax(brush.gamma, 0.1) == 1.0 && law.w0 == c0 && law.w1 == c1 && law.rs > 0.5 && law.re > 0.5) {
    return law;
  }
  law.linear = false;
  if (!line) {
    double run = 0.0;
    Point last = point_at(curve, 0.0);
    for (std::size_t i = 1; i <= 16; ++i) {
      // Each sixteenth by four chords.
      for (int k = 1; k <= 4; ++k) {
        const Point p = point_at(curve, (static_cast<double>(i) - 1.0 + k / 4.0) / 16.0);
        run += length(p - last);
        last = p;
      }
      law.arc[i] = run;
    }
    if (run > 1e-9) {
      for (double& a : law.arc) a /= run;
    } else {
      for (std::size_t i = 0; i <= 16; ++i) law.arc[i] = static_cast<double>(i) / 16.0;
    }
  }
  return law;
}

// The fewest pieces whose sides all lie within the tolerance, and no fewer
// than the stretches of either side.
int side_count(const SectionSpine& sp, std::size_t s, const std::vector<Stretch>& left,
               const std::vector<Stretch>& right) {
  if (sp.straight[s]) return 1;
  if (is_thin(sp)) return thin_count(sp.curves[s]);
  const int least = static_cast<int>(std::max(left.size(), right.size()));
  // The shortest piece of either side at the most pieces.
  double shortest = std::numeric_limits<double>::infinity();
  auto side_error = [&](int n, int side) {
    Point running{0, 1};
    double most = 0.0;
    for (const SidePiece& p :
         segment_side(sp, s, n, running, true, side == 0 ? 1.0 : -1.0, side == 0 ? &left : &right)) {
      most = std::fmax(most, p.error);
      if (n == max_side_pieces) shortest = std::fmin(shortest, length(p.side[3] - p.side[0]));
    }
    return most;
  };
  const int first = std::max(least, 1);
  // Each count's errors, the right side's left out (-1) where the left one
  // already missed.
  std::vector<std::array<double, 2>> tried;
  for (int n = first; n < max_side_pieces; ++n) {
    const double l = side_error(n, 0);
    const double r = l <= side_tolerance ? side_error(n, 1) : -1.0;
    if (l <= side_tolerance && r <= side_tolerance) return n;
    tried.push_back({l, r});
  }
  if (first > max_side_pieces) return least;
  // No count brings both sides within the tolerance (a side folded about a
  // nib wider than its curve, which more pieces follow no closer). Where
  // the most pieces cut a side into bits shorter than a unit, whole units
  // tangle them into loops of no ink, in every master drawn with that
  // count: the fewest pieces that come about as near as any count does.
  // Only between round ends: a cut clips the pieces its line crosses,
  // which the error here does not see, and more of them keep it closer.
  tried.push_back({side_error(max_side_pieces, 0), side_error(max_side_pieces, 1)});
  if (!sp.whole_units || !sp.round_start || !sp.round_end || !(shortest < 1.0)) {
    return std::max(max_side_pieces, least);
  }
  std::vector<double> worst;
  for (std::size_t k = 0; k < tried.size(); ++k) {
    const double r = tried[k][1] >= 0.0 ? tried[k][1] : side_error(first + static_cast<int>(k), 1);
    worst.push_back(std::fmax(tried[k][0], r));
  }
  const double best = *std::min_element(worst.begin(), worst.end());
  std::size_t k = 0;
  while (worst[k] > best + std::fmin(side_tolerance, 0.1 * best)) ++k;
  return first + static_cast<int>(k);
}

namespace {

// A nib narrower than two units, whose sides whole units cannot hold half
// a unit from the spine: each side is the spine moved by a whole vector
// (at most a unit each way) chosen at each node, so that the side keeps
// whole units where the spine has them and the ink about a unit's width.
bool is_thin(const SectionSpine& sp) {
  if (!sp.whole_units) return false;
  for (std::size_t s = 0; s < sp.curves.size(); ++s) {
    if (!(sp.rs[s] < 1.0) || !(sp.re[s] < 1.0)) return false;
  }
  return !sp.curves.empty();
}

// The whole moves of the left and right sides for a spine heading along
// `d` with radius r: the width across the spine nearest the nib's, then
// the ink nearest the spine, then the moves shortest along it.
std::pair<Point, Point> whole_side_moves(Point d, double r) {
  const double l = length(d);
  const Point t = l > 1e-12 ? d * (1.0 / l) : Point{1.0, 0.0};
  const Point n = perp(t);
  std::pair<Point, Point> best{n, Point{0.0, 0.0}};
  double best_score = std::numeric_limits<double>::infinity();
  for (int a = -1; a <= 1; ++a) {
    for (int b = -1; b <= 1; ++b) {
      for (int c = -1; c <= 1; ++c) {
        for (int e = -1; e <= 1; ++e) {
          const Point vl{static_cast<double>(a), static_cast<double>(b)};
          const Point vr{static_cast<double>(c), static_cast<double>(e)};
          const double width = dot(vl - vr, n);
          if (!(width > 0.5)) continue;
          const double score = 10.0 * std::abs(width - 2.0 * r) + std::abs(dot(vl + vr, n)) +
                               0.25 * (std::abs(dot(vl, t)) + std::abs(dot(vr, t)));
          if (score < best_score - 1e-9) {
            best_score = score;
            best = {vl, vr};
          }
        }
      }
    }
  }
  return best;
}

template <class Count>
Side thin_sides(const SectionSpine& sp, std::size_t segments, Count count) {
  Side out;
  auto radius = [&](std::size_t s, double t) { return sp.law[s].at(t); };
  auto heading = [&](std::size_t s, double t) {
    const Point d = derivative_at(sp.curves[s], t);
    return length(d) > 1e-9 ? d * (1.0 / length(d)) : unit(sp.curves[s].end() - sp.curves[s].start());
  };
  for (std::size_t s = 0; s < segments; ++s) {
    const int n = count(s);
    for (int i = 0; i < n; ++i) {
      const double t0 = static_cast<double>(i) / n, t1 = static_cast<double>(i + 1) / n;
      const Cubic c = piece_between(sp.curves[s], t0, t1).spine;
      // At a joint between segments the moves follow both headings, so
      // that the sides of the two meet.
      Point d0 = heading(s, t0), d1 = heading(s, t1);
      if (i == 0 && s > 0) d0 = d0 + heading(s - 1, 1.0);
      if (i + 1 == n && s + 1 < segments) d1 = d1 + heading(s + 1, 0.0);
      const auto [l0, r0] = whole_side_moves(d0, radius(s, t0));
      const auto [l1, r1] = whole_side_moves(d1, radius(s, t1));
      out.left.push_back({c[0] + l0, c[1] + l0, c[2] + l1, c[3] + l1});
      out.straight.push_back(sp.straight[s]);
      out.right.push_back({c[0] + r0, c[1] + r0, c[2] + r1, c[3] + r1});
    }
  }
  out.thin = true;
  return out;
}

}  // namespace

Side build_sides(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush,
                 const int* counts, bool whole_units) {
  Side out;
  SectionSpine sp = section_spine(section, segs, brush, whole_units);
  // A line given pieces is curved in another master: its sides are curves
  // here too, straight ones where its radius is even.
  for (std::size_t s = 0; counts && s < segs.size(); ++s) {
    if (counts[s] > 0) sp.straight[s] = false;
  }
  const SideStretches left = side_stretches(sp, 1.0), right = side_stretches(sp, -1.0);
  auto count = [&](std::size_t s) {
    return sp.straight[s] ? 1
                          : std::clamp(counts ? counts[s] : side_count(sp, s, left[s], right[s]), 1, 2 * max_side_pieces);
  };
  if (is_thin(sp)) return thin_sides(sp, segs.size(), count);
  Point running_left{0, 1}, running_right{0, 1};
  for (std::size_t s = 0; s < segs.size(); ++s) {
    const bool line = sp.straight[s];
    const int n = count(s);
    for (const SidePiece& p : segment_side(sp, s, n, running_left, false, 1.0, &left[s])) {
      out.left.push_back(p.side);
      out.straight.push_back(line);
    }
    for (const SidePiece& p : segment_side(sp, s, n, running_right, false, -1.0, &right[s])) {
      out.right.push_back(p.side);
    }
  }
  // Only a corner on a round end starts the first stretch or ends the last.
  const Cubic first = as_cubic(sp.curves.front()), last = as_cubic(sp.curves.back());
  const Point n0 = start_normal(first, Point{0, 1}), n1 = end_normal(last, start_normal(last, Point{0, 1}));
  if (left.front().front().from) out.left_start = first[0] + sp.rs.front() * n0;
  if (right.front().front().from) out.right_start = first[0] - sp.rs.front() * n0;
  if (left.back().back().to) out.left_end = last[3] + sp.re.back() * n1;
  if (right.back().back().to) out.right_end = last[3] - sp.re.back() * n1;
  return out;
}

}  // namespace tv::expansion
