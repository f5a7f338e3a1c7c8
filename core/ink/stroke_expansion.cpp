#include "core/ink/stroke_expansion.h"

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

namespace tv {
namespace {

Point perp(Point p) { return {-p.y, p.x}; }
Point unit(Point p) { return p * (1.0 / length(p)); }
Point pos(const Node& n) { return {n.x, n.y}; }

Point incoming(const BezierSegment& s) {
  const auto& p = s.pts;
  Point d = s.kind == SegmentKind::Line ? p[1] - p[0]
            : s.kind == SegmentKind::Quad ? 2.0 * (p[2] - p[1])
                                          : 3.0 * (p[3] - p[2]);
  return length(d) < 1e-6 ? s.end() - s.start() : d;
}

Point outgoing(const BezierSegment& s) {
  const auto& p = s.pts;
  Point d = s.kind == SegmentKind::Line ? p[1] - p[0] : s.kind == SegmentKind::Quad ? 2.0 * (p[1] - p[0]) : 3.0 * (p[1] - p[0]);
  return length(d) < 1e-6 ? s.end() - s.start() : d;
}

using Cubic = std::array<Point, 4>;

struct Side {
  std::vector<Cubic> left;
  std::vector<Cubic> right;
  std::vector<bool> straight;
  // Where a side starts or ends on the corner it makes with a round end,
  // the side's own end point there, from which the cap is drawn.
  std::optional<Point> left_start, right_start, left_end, right_end;
  // Sides moved by whole vectors (a nib narrower than two units): the caps
  // are drawn about the middle of the side ends.
  bool thin = false;
};

Cubic as_cubic(const BezierSegment& s) {
  const BezierSegment c = to_cubic(s);
  return {c.pts[0], c.pts[1], c.pts[2], c.pts[3]};
}

BezierSegment segment_of(const Cubic& c) { return BezierSegment::cubic(c[0], c[1], c[2], c[3]); }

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

// The true side of a piece at `sign` (1 left, −1 right): the spine moved
// along its normal by the radius, which grows linearly in the parameter,
// at evenly spaced parameters of the piece. `folds` is set where the
// radius is wider than the curve's own, so that the side turns back on
// itself (inside the ink).
std::vector<Point> true_side(const Cubic& spine, const Piece& piece, double rs, double re, double sign, bool& folds) {
  const BezierSegment whole = segment_of(spine);
  std::vector<Point> out;
  folds = false;
  for (int k = 0; k <= side_samples; ++k) {
    const double t = piece.t0 + (piece.t1 - piece.t0) * k / side_samples;
    const Point d = derivative_at(whole, t);
    const double l = length(d);
    if (l < 1e-9) continue;
    const double r = rs + (re - rs) * t;
    out.push_back(point_at(whole, t) + perp(d) * (sign * r / l));
    folds = folds || sign * r * cross(d, second_derivative_at(whole, t)) >= l * l * l;
  }
  return out;
}

// The edge the sweep leaves where the true side of a piece folds back on
// itself: the side sampled finely, each loop it makes about a fold left
// out from where it crosses itself, then `side_samples` + 1 points evenly
// spaced along what is left. None when the side still turns back (a fold
// that does not cross itself within the piece).
std::optional<std::vector<Point>> edge_about_fold(const Cubic& spine, const Piece& piece, double rs, double re,
                                                  double sign, std::optional<Point> from, std::optional<Point> to) {
  constexpr int fine = 8 * side_samples;
  const BezierSegment whole = segment_of(spine);
  std::vector<Point> pts;
  for (int k = 0; k <= fine; ++k) {
    const double t = piece.t0 + (piece.t1 - piece.t0) * k / fine;
    const Point d = derivative_at(whole, t);
    const double l = length(d);
    if (l < 1e-9) continue;
    pts.push_back(point_at(whole, t) + perp(d) * (sign * (rs + (re - rs) * t) / l));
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

// A stretch of a side shorter than this (in units) is one that whole units
// could bend back on itself.
constexpr double shortest_stretch = 6.0;

// A stretch of one segment's side that the outline draws, in the
// segment's parameter. Where the side folds back on itself (the nib wider
// than the spine's own curve), the fold is left out and the stretches on
// either side end on the corner where they cross, as the nib's sweep does.
struct Stretch {
  double t0 = 0.0, t1 = 1.0;
  std::optional<Point> from, to;  // on the fold's corner, where a stretch starts or ends there
  bool bridge = false;            // straight from `from` to `to`, across a fold inside the ink
  // The segment whose side the stretch follows, when not its own: a
  // segment whose side is all inside the ink draws a part of a neighbour's.
  std::optional<std::size_t> along;
  // Slight folds kept in the stretch, from crossing to crossing: no piece
  // ends inside one, so that the piece about it follows the sweep's edge.
  std::vector<std::pair<double, double>> kept;
};
using SideStretches = std::vector<std::vector<Stretch>>;  // one list per segment of a section

struct SidePiece {
  Cubic side;
  double error = 0.0;  // where it does not fold
};

// One side of one piece of a curve: the ends moved along the end normals
// n0 and n1 by the radius there (or put on a fold's corner), the handles
// fitted to the true side. A line's sides are its own handles moved, which
// is exact. `measure`: the error is wanted.
SidePiece offset_side(const Cubic& whole, const Piece& piece, Point n0, Point n1, double rs, double re, bool line,
                      bool measure, double sign, const std::optional<Point>& from, const std::optional<Point>& to) {
  const Cubic& c = piece.spine;
  const double r0 = rs + (re - rs) * piece.t0, r1 = rs + (re - rs) * piece.t1;
  const Point grow0 = n0 * ((r1 - r0) / 3.0), grow1 = n1 * ((r1 - r0) / 3.0);
  const double k0 = line ? 0.0 : curvature(c, 0.0), k1 = line ? 0.0 : curvature(c, 1.0);
  const Point h0 = c[1] - c[0], h1 = c[3] - c[2];
  SidePiece out;
  bool folds = false;
  const std::vector<Point> truth = line ? std::vector<Point>{} : true_side(whole, piece, rs, re, sign, folds);
  Cubic guess;
  guess[0] = from ? *from : c[0] + sign * r0 * n0;
  guess[3] = to ? *to : c[3] + sign * r1 * n1;
  guess[1] = guess[0] + h0 * std::fmax(1.0 - sign * r0 * k0, 0.0) + sign * grow0;
  guess[2] = guess[3] - h1 * std::fmax(1.0 - sign * r1 * k1, 0.0) - sign * grow1;
  out.side = guess;
  if (line) return out;
  if (folds) {
    // A fold kept in the piece (a slight one, or one whose cut would leave
    // a side of a few units): the cubic follows the sweep's edge about it,
    // smooth where it is smooth, rather than the side's loop, which would
    // hook it back on itself.
    const std::optional<std::vector<Point>> edge = edge_about_fold(whole, piece, rs, re, sign, from, to);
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
  out.side = fit_side(guess, truth);
  if (measure) out.error = side_error(out.side, truth);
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

const std::vector<Stretch> whole_segment = {Stretch{}};

// The spine of a section as the folds are looked for on it: its segments
// as cubics, with the radii at their ends.
struct SectionSpine {
  std::vector<BezierSegment> curves;
  std::vector<double> rs, re;
  std::vector<bool> straight;
  bool round_start = false, round_end = false;  // an open section's ends drawn as half discs
  bool whole_units = false;                     // the outline is to be rounded to whole units
};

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
    const double r = sp.rs[seg] + (sp.re[seg] - sp.rs[seg]) * t;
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
        made.push_back(offset_side(as_cubic(whole), piece, n0, n1, sp.rs[of], sp.re[of], sp.straight[of], errors,
                                   sign, i == 0 ? st.from : std::nullopt, i + 1 == count ? st.to : std::nullopt));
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
  return point_at(c, t) + perp(d) * (sign * (sp.rs[seg] + (sp.re[seg] - sp.rs[seg]) * t) / l);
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
      const double r = sp.rs[s] + (sp.re[s] - sp.rs[s]) * t;
      if (length(point_at(sp.curves[s], t) - p) < r - depth) return true;
    }
  }
  return false;
}

// The stretches of one side of a section. Where the side folds back on
// itself (a swallowtail) and crosses itself about the fold, the loop is
// left out and the sides about it meet on the corner where they cross, as
// the sweep's edge does; a fold whose side turns by less than a corner's
// angle there stays as it is. Where the sides about a fold do not cross
// (the fold is wide, and hidden in the ink) the side goes straight across
// it, so that no curve hooks about a cusp and opens a speck of no ink.
// Either way only when what is left out, and the bridge, lie inside the
// sweep: a side crossing itself elsewhere (a stroke that loops) draws real
// ink.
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
    const double r = sp.rs[seg] + (sp.re[seg] - sp.rs[seg]) * t;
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
      // The crossing made exact on the true sides (Newton's method).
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
      if (length(side_at(sp, sa, a, sign) - side_at(sp, sb, b, sign)) < 1e-6) {
        ta = a;
        tb = b;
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
    if (into_start_disc(fb, k) || into_end_disc(fa)) continue;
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

bool is_loop(const Contour& section) {
  const Node* last = nullptr;
  for (const Node& n : section.nodes) {
    if (n.kind != NodeKind::Off) last = &n;
  }
  return last && !section.nodes.empty() && length(pos(section.nodes.front()) - pos(*last)) < 2.0;
}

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
    sp.straight.push_back(c.kind == SegmentKind::Line);
    sp.rs.push_back(stroke_radius(brush, section.nodes[seg.start].w));
    sp.re.push_back(stroke_radius(brush, section.nodes[seg.end].w));
  }
  return sp;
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
    if (length(before) > 0.0) turn += std::atan2(std::abs(cross(before, d)), dot(before, d));
    before = d;
  }
  return std::clamp(static_cast<int>(std::ceil(turn / 0.5235987755982988 - 1e-9)), 1, max_side_pieces);
}

// The fewest pieces whose sides all lie within the tolerance, and no fewer
// than the stretches of either side.
int side_count(const SectionSpine& sp, std::size_t s, const std::vector<Stretch>& left,
               const std::vector<Stretch>& right) {
  if (sp.straight[s]) return 1;
  if (is_thin(sp)) return thin_count(sp.curves[s]);
  const int least = static_cast<int>(std::max(left.size(), right.size()));
  for (int n = std::max(least, 1); n < max_side_pieces; ++n) {
    bool within = true;
    for (int side = 0; side < 2 && within; ++side) {
      Point running{0, 1};
      for (const SidePiece& p :
           segment_side(sp, s, n, running, true, side == 0 ? 1.0 : -1.0, side == 0 ? &left : &right)) {
        within = within && p.error <= side_tolerance;
      }
    }
    if (within) return n;
  }
  return std::max(max_side_pieces, least);
}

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
  auto radius = [&](std::size_t s, double t) { return sp.rs[s] + (sp.re[s] - sp.rs[s]) * t; };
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

Side build_sides(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush,
                 const int* counts, bool whole_units) {
  Side out;
  const SectionSpine sp = section_spine(section, segs, brush, whole_units);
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

// Half a disc from a to b about p, as two cubics. Where a side meets the
// cap on a corner short of a (`from`) or of b (`to`), the cap starts or
// ends there: the part of its cubic from that corner on.
void round_cap(OutlinePath& path, Point p, Point u, Point a, Point b, double r, std::optional<Point> from = {},
               std::optional<Point> to = {}) {
  const double k = 0.5523 * r;
  const Point tip = p + r * u;
  BezierSegment first = BezierSegment::cubic(a, a + k * u, tip + (a - p) * (k / r), tip);
  BezierSegment second = BezierSegment::cubic(tip, tip + (b - p) * (k / r), b + k * u, b);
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

// Which sides of a section lie wholly beyond its two cuts: bit 0 the left
// side, bit 1 the right. Where the cut lines lean towards each other and
// cross inside the ink, the side on the far side of their crossing keeps
// nothing, and the outline goes through the crossing instead.
using GoneSides = unsigned;

struct SectionEnds {
  Point l, r, l0, r0, e, s, ue, us;
  std::optional<Point> end_m, start_m;
  std::optional<Point> apex;  // where the two cut lines cross
};

SectionEnds section_ends(const Contour& section, const std::vector<ContourSegment>& segs, const Side& sides) {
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
  out.end_m = cut_normal(end_node, out.ue);
  out.start_m = cut_normal(start_node, out.us);
  if (out.end_m && out.start_m) {
    // The cut lines run along perp(m); they cross unless parallel.
    const Point a = perp(*out.end_m), b = perp(*out.start_m);
    const double den = cross(a, b);
    if (std::abs(den) > 1e-9) out.apex = out.e + a * (cross(out.s - out.e, b) / den);
  }
  return out;
}

// The sides that keep no point inside both cuts, judged on the sides as
// drawn before any clipping.
GoneSides gone_sides(const SectionEnds& ends, const Side& sides) {
  if (!ends.apex) return 0;
  GoneSides out = 0;
  for (int k = 0; k < 2; ++k) {
    bool kept = false;
    for (const Cubic& c : k == 0 ? sides.left : sides.right) {
      const BezierSegment seg = segment_of(c);
      for (int i = 0; i <= 16 && !kept; ++i) {
        const Point x = point_at(seg, i / 16.0);
        kept = dot(*ends.end_m, x - ends.e) <= 0.0 && dot(*ends.start_m, x - ends.s) <= 0.0;
      }
    }
    if (!kept) out |= 1u << k;
  }
  // Both sides gone is no stroke the cuts leave: drawn as before.
  return out == 3u ? 0u : out;
}

// Whether a side's end lies short of the cut line (it is then extended to
// the line), judged on its direction from the end node, the same in every
// master: a side trimmed to the line ends on its cut point.
bool short_of_cut(Point m, Point side_end, Point node) {
  const Point d = side_end - node;
  return dot(m, d) < -1e-9 * length(d);
}

OutlinePath open_section_path(const Contour& section, const std::vector<ContourSegment>& segs, Side& sides,
                              const Brush& brush, GoneSides gone, GoneSides gone_here) {
  const Node& end_node = section.nodes[segs.back().end];
  const Node& start_node = section.nodes[segs.front().start];
  const SectionEnds ends = section_ends(section, segs, sides);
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
    end_cut = Cut{clip_cubic_to_half_plane(sides.left.back(), true, e, m, ue),
                  clip_cubic_to_half_plane(sides.right.back(), true, e, m, ue), short_of_cut(m, l, e),
                  short_of_cut(m, r, e)};
  }
  if (ends.start_m) {
    const Point m = *ends.start_m;
    start_cut = Cut{clip_cubic_to_half_plane(sides.left.front(), false, s, m, us),
                    clip_cubic_to_half_plane(sides.right.front(), false, s, m, us), short_of_cut(m, l0, s),
                    short_of_cut(m, r0, s)};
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
    path.move_to(sides.left.front()[0]);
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
    if (start_cut->left_short && !left_gone) path.line_to(start_cut->left);
    // The close draws the last line, to where the path began.
  } else {
    round_cap(path, sides.thin ? lerp(l0, r0, 0.5) : s, us, r0, l0,
              stroke_radius(brush, start_node.w),
              sides.right_start ? std::optional<Point>(sides.right.front()[0]) : std::nullopt,
              sides.left_start ? std::optional<Point>(sides.left.front()[0]) : std::nullopt);
  }
  path.close();
  return path;
}

// A straight section whose pressure changes faster than its length allows
// (a disc of one node holds the next one's): the offset sides of such a
// segment do not exist, and its ink is its larger disc. The outline then
// follows the discs that show: each such disc, on each side, one curve from
// where it meets the disc before to where it meets the next (on the corner
// where their circles cross, or, where that corner turns by less than 20°,
// halfway along the line that touches both), and half a disc at each end.
struct DiscChain {
  std::vector<Point> c;
  std::vector<double> r;
  bool steep = false;        // a disc holds its neighbour's
  std::vector<bool> shows;   // the discs that show in this section
};

// The discs of a straight open section without cuts; none for any other.
std::optional<DiscChain> disc_chain(const Contour& section, const std::vector<ContourSegment>& segs,
                                    const Brush& brush) {
  if (segs.empty() || is_loop(section)) return std::nullopt;
  if (section.nodes[segs.front().start].cap || section.nodes[segs.back().end].cap) return std::nullopt;
  DiscChain ch;
  for (const ContourSegment& seg : segs) {
    if (seg.curve.kind != SegmentKind::Line) return std::nullopt;
    if (ch.c.empty()) {
      ch.c.push_back(pos(section.nodes[seg.start]));
      ch.r.push_back(stroke_radius(brush, section.nodes[seg.start].w));
    }
    ch.c.push_back(pos(section.nodes[seg.end]));
    ch.r.push_back(stroke_radius(brush, section.nodes[seg.end].w));
  }
  const std::size_t n = ch.c.size();
  auto holds = [&](std::size_t a, std::size_t b) { return length(ch.c[b] - ch.c[a]) + ch.r[b] <= ch.r[a] + 1e-9; };
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (!(length(ch.c[j + 1] - ch.c[j]) > 1e-9)) return std::nullopt;
    ch.steep = ch.steep || holds(j, j + 1) || holds(j + 1, j);
  }
  // A disc does not show when a neighbour holds it and the ink on its other
  // side is a disc too: there is none (an end), or one of the two discs of
  // that segment holds the other.
  for (std::size_t j = 0; j < n; ++j) {
    const bool by_before = j > 0 && holds(j - 1, j), by_after = j + 1 < n && holds(j + 1, j);
    const bool round_before = j == 0 || holds(j - 1, j) || holds(j, j - 1);
    const bool round_after = j + 1 == n || holds(j + 1, j) || holds(j, j + 1);
    ch.shows.push_back(!((by_after && round_before) || (by_before && round_after)));
  }
  return ch;
}

// The outline of a chain whose curves are those of the discs `kept` (a
// disc kept for another master but hidden here takes a few units of the
// side about the place where it would show: its neighbours' corner, or the
// end of the side). None when the discs that show here are not a chain
// this draws: between two of them either a segment neither of whose discs
// holds the other, or hidden discs only, with the two circles crossing.
std::optional<OutlinePath> disc_chain_path(const DiscChain& ch, const std::vector<bool>& kept_given) {
  const std::size_t n = ch.c.size();
  const std::vector<Point>& c = ch.c;
  const std::vector<double>& r = ch.r;
  std::vector<std::size_t> shown;
  for (std::size_t j = 0; j < n; ++j) {
    if (ch.shows[j]) shown.push_back(j);
  }
  if (shown.empty()) return std::nullopt;
  const std::size_t m = shown.size();
  // How many kept discs that do not show lie before each place: place 0 the
  // side's start, place t the join of shown[t − 1] and shown[t], place m
  // its end.
  std::vector<int> hidden(m + 1, 0);
  for (std::size_t j = 0, t = 0; j < n; ++j) {
    if (ch.shows[j]) {
      ++t;
    } else if (kept_given[j]) {
      ++hidden[t];
    }
  }
  auto holds = [&](std::size_t a, std::size_t b) { return length(c[b] - c[a]) + r[b] <= r[a] + 1e-9; };
  const std::size_t f = shown.front(), l = shown.back();
  auto direction = [&](std::size_t k) { return unit(c[k + 1 < n ? k + 1 : k] - c[k > 0 ? k - 1 : k]); };
  const Point start_dir = direction(f), end_dir = direction(l);
  // A point of a side, with the side's direction into it and out of it.
  struct Mark {
    Point at, in, out;
  };
  // The tangent of circle k at p, forwards along side `sign`, and p moved
  // `s` units along the circle.
  auto circle_heading = [&](std::size_t k, Point p, double sign) { return unit(perp(p - c[k])) * -sign; };
  auto along_circle = [&](std::size_t k, Point p, double sign, double s) {
    const double a = -sign * s / r[k];
    const Point v = p - c[k];
    return c[k] + Point{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
  };
  // The places of one side (sign 1 left, −1 right), forwards, each split
  // into two a few units apart where a hidden disc is kept there.
  auto marks = [&](double sign) -> std::optional<std::vector<Mark>> {
    std::vector<Mark> out;
    auto reach = [&](std::size_t k) { return std::fmin(2.0, 0.1 * r[k]); };
    auto split_on = [&](std::size_t before, std::size_t after, Point p_before, Point p_after, int count) {
      // Only the first of several hidden discs gets a length.
      const Point a = along_circle(before, p_before, sign, -reach(before));
      const Point b = along_circle(after, p_after, sign, reach(after));
      out.push_back({a, circle_heading(before, a, sign), circle_heading(before, a, sign)});
      for (int q = 0; q < count; ++q) out.push_back({b, circle_heading(after, b, sign), circle_heading(after, b, sign)});
    };
    const Point first = c[f] + perp(start_dir) * (sign * r[f]);
    if (hidden[0] > 0) {
      out.push_back({first, start_dir, start_dir});
      const Point b = along_circle(f, first, sign, reach(f));
      for (int q = 0; q < hidden[0]; ++q) out.push_back({b, circle_heading(f, b, sign), circle_heading(f, b, sign)});
    } else {
      out.push_back({first, start_dir, start_dir});
    }
    for (std::size_t t = 1; t < m; ++t) {
      const std::size_t a = shown[t - 1], b = shown[t];
      if (b == a + 1 && (holds(a, b) || holds(b, a))) return std::nullopt;
      const Point d = c[b] - c[a];
      const double dl = length(d);
      const Point u = d * (1.0 / dl), nrm = perp(u) * sign;
      // The line touching both discs on this side.
      const double sine = (r[a] - r[b]) / dl;
      std::optional<Mark> touching;
      if (std::abs(sine) < 1.0) {
        const double cosine = std::sqrt(1.0 - sine * sine);
        const Point nu = nrm * cosine + u * sine;
        const Point h = u * cosine - nrm * sine;
        touching = Mark{lerp(c[a] + nu * r[a], c[b] + nu * r[b], 0.5), h, h};
      }
      std::optional<Mark> corner;
      if (b > a + 1) {
        // Through hidden discs, each inside one of the two: the circles cross.
        const double x = (dl * dl + r[a] * r[a] - r[b] * r[b]) / (2.0 * dl);
        const double h2 = r[a] * r[a] - x * x;
        if (!(h2 > 0.0)) return std::nullopt;
        const Point p = c[a] + u * x + nrm * std::sqrt(h2);
        const Point ra = p - c[a], rb = p - c[b];
        const double turn = std::acos(std::clamp(dot(ra, rb) / (length(ra) * length(rb)), -1.0, 1.0));
        if (!(turn < 0.3490658503988659 && touching)) corner = Mark{p, circle_heading(a, p, sign), circle_heading(b, p, sign)};
      } else if (!touching) {
        return std::nullopt;
      }
      const Mark at = corner ? *corner : *touching;
      if (hidden[t] == 0) {
        out.push_back(at);
      } else if (corner) {
        split_on(a, b, at.at, at.at, hidden[t]);
      } else {
        const double s = std::fmin(reach(a), reach(b));
        out.push_back({at.at - at.in * s, at.in, at.in});
        for (int q = 0; q < hidden[t]; ++q) out.push_back({at.at + at.in * s, at.in, at.in});
      }
    }
    const Point last = c[l] + perp(end_dir) * (sign * r[l]);
    if (hidden[m] > 0) {
      const Point a = along_circle(l, last, sign, -reach(l));
      out.push_back({a, circle_heading(l, a, sign), circle_heading(l, a, sign)});
      for (int q = 1; q < hidden[m]; ++q) out.push_back(out.back());
    }
    out.push_back({last, end_dir, end_dir});
    return out;
  };
  const auto left = marks(1.0), right = marks(-1.0);
  if (!left || !right) return std::nullopt;
  // One curve from p, leaving along dp, to q, arriving along dq.
  auto piece = [&](OutlinePath& path, Point p, Point dp, Point q, Point dq) {
    const double chord = length(q - p);
    const double angle = std::acos(std::clamp(dot(dp, dq), -1.0, 1.0));
    const double h = angle > 1e-6 ? chord * (2.0 / 3.0) * std::tan(angle / 4.0) / std::sin(angle / 2.0) : chord / 3.0;
    path.cubic_to(p + dp * h, q - dq * h, q);
  };
  OutlinePath path;
  path.move_to(left->front().at);
  for (std::size_t k = 0; k + 1 < left->size(); ++k) {
    piece(path, (*left)[k].at, (*left)[k].out, (*left)[k + 1].at, (*left)[k + 1].in);
  }
  round_cap(path, c[l], end_dir, left->back().at, right->back().at, r[l]);
  for (std::size_t k = right->size() - 1; k > 0; --k) {
    piece(path, (*right)[k].at, (*right)[k].in * -1.0, (*right)[k - 1].at, (*right)[k - 1].out * -1.0);
  }
  round_cap(path, c[f], start_dir * -1.0, right->front().at, left->front().at, r[f]);
  path.close();
  return path;
}

void ring(OutlinePath& path, const std::vector<Cubic>& side, const std::vector<bool>& straight) {
  const Point start = side.front()[0];
  path.move_to(start);
  for (std::size_t i = 0; i < side.size(); ++i) {
    const Point end = i + 1 == side.size() ? start : side[i][3];
    if (straight[i]) {
      path.line_to(end);
    } else {
      path.cubic_to(side[i][1], side[i][2], end);
    }
  }
  path.close();
}

double contour_area(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return path_signed_area(p);
}

}  // namespace

// std::fmax ignores a NaN operand, as the width law needs.
double stroke_radius(const Brush& brush, std::optional<double> w) {
  const double c = std::clamp(w.value_or(1.0), 0.0, 1.0);
  return std::fmax(brush.min + (brush.max - brush.min) * std::pow(c, std::fmax(brush.gamma, 0.1)), 1.0) / 2.0;
}

CornerList find_stroke_corners(const Contour& stroke) {
  CornerList out;
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  if (segs.size() < 2) return out;
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    const Point a = incoming(segs[i].curve);
    // A doubled node leaves a segment of no length between the two sides
    // of its corner: the corner is read across it.
    std::size_t next = i + 1;
    while (next + 1 < segs.size() && length(outgoing(segs[next].curve)) < 1e-9) ++next;
    const Point b = outgoing(segs[next].curve);
    const double la = length(a), lb = length(b);
    if (la < 1e-9 || lb < 1e-9) continue;
    const double cosine = std::clamp(dot(a, b) / (la * lb), -1.0, 1.0);
    if (!(cosine < cos_25_degrees)) continue;
    out.push_back(segs[i].end);
    // Cut past the doubled node too: each side is a section of its own.
    if (next > i + 1) out.push_back(segs[next].start);
  }
  return out;
}

std::vector<Contour> split_stroke_at_corners(const Contour& stroke, const CornerList& corners) {
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  CornerList splits;
  if (segs.size() >= 2) {
    for (std::size_t c : corners) {
      if (c == segs.back().end) continue;
      const bool is_end = std::any_of(segs.begin(), segs.end(), [c](const ContourSegment& s) { return s.end == c; });
      // Only forward cuts make sections.
      if (is_end && (splits.empty() || c > splits.back())) splits.push_back(c);
    }
  }
  if (splits.empty()) return {stroke};
  const std::size_t first = segs.front().start;
  const std::size_t last = segs.back().end;
  std::vector<std::size_t> bounds = {first};
  bounds.insert(bounds.end(), splits.begin(), splits.end());
  bounds.push_back(last);
  std::vector<Contour> out;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    Contour s;
    s.closed = false;
    s.ink = stroke.ink;
    s.nodes.assign(stroke.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
                   stroke.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]) + 1);
    s.nodes.front().kind = NodeKind::Line;
    if (bounds[k] != first) s.nodes.front().cap.reset();
    if (bounds[k + 1] != last) s.nodes.back().cap.reset();
    out.push_back(std::move(s));
  }
  return out;
}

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

namespace {

// Whether both ends of a stroke carry a cut angle.
bool stroke_has_two_cuts(const Contour& stroke) {
  const Node* first = nullptr;
  const Node* last = nullptr;
  for (const Node& n : stroke.nodes) {
    if (n.kind == NodeKind::Off) continue;
    if (!first) first = &n;
    last = &n;
  }
  return first && last && first != last && first->cap && last->cap;
}

std::vector<const Contour*> strokes_of(const Layer& layer) {
  std::vector<const Contour*> out;
  for (const Contour& c : layer.contours) {
    if (!c.closed) out.push_back(&c);
  }
  return out;
}

}  // namespace

SideCounts stroke_side_counts(const Layer& layer, bool whole_units) {
  SideCounts out;
  if (!layer.ink) return out;
  const Brush layer_brush = bounded_brush(*layer.ink);
  for (const Contour* given : strokes_of(layer)) {
    std::vector<int>& counts = out.emplace_back();
    if (!stroke_is_inkable(*given)) continue;
    const Contour stroke = bounded_stroke(*given);
    const Brush brush = stroke.ink ? bounded_brush(*stroke.ink) : layer_brush;
    const std::vector<ContourSegment> segs = contour_segments(stroke);
    const SectionSpine sp = section_spine(stroke, segs, brush, whole_units);
    const SideStretches left = side_stretches(sp, 1.0), right = side_stretches(sp, -1.0);
    for (std::size_t s = 0; s < segs.size(); ++s) {
      counts.push_back(side_count(sp, s, left[s], right[s]));
    }
  }
  return out;
}

std::optional<SideCounts> shared_side_counts(const std::vector<SideCounts>& layers) {
  if (layers.empty()) return std::nullopt;
  SideCounts out = layers.front();
  for (const SideCounts& other : layers) {
    if (other.size() != out.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (other[i].size() != out[i].size()) return std::nullopt;
      for (std::size_t k = 0; k < out[i].size(); ++k) out[i][k] = std::max(out[i][k], other[i][k]);
    }
  }
  return out;
}

namespace {

// The expansion; `record`, when given, receives the choices of this layer
// alone, and `given` says which are drawn.
Layer expand(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
             const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& given,
             StrokeChoices* record, bool whole_units) {
  if (!layer.ink) return clone_layer(layer);
  Layer out = clone_layer(layer);
  out.ink.reset();
  out.contours.clear();
  const std::vector<const Contour*> strokes = strokes_of(layer);
  for (const Contour& c : layer.contours) {
    if (!c.closed) continue;
    Contour k = c;
    k.ink.reset();
    out.contours.push_back(std::move(k));
  }
  const bool shared = corners && corners->size() == strokes.size();
  const Brush layer_brush = bounded_brush(*layer.ink);
  const bool chosen = given && given->gone.size() == strokes.size() && given->discs.size() == strokes.size();
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // A stroke beyond any glyph, or with a point that is not a number, is
    // no drawing: it gives nothing rather than an outline without end.
    if (!stroke_is_inkable(*strokes[i])) continue;
    const Contour stroke = bounded_stroke(*strokes[i]);
    const bool both_cut = stroke_has_two_cuts(stroke);
    if (record) record->discs[i].assign(stroke.nodes.size(), 0);
    const CornerList own = shared ? CornerList{} : find_stroke_corners(stroke);
    const std::vector<ContourSegment> stroke_segs = contour_segments(stroke);
    const std::vector<int>* given_counts = nullptr;
    if (counts && counts->size() == strokes.size() && (*counts)[i].size() == stroke_segs.size()) {
      given_counts = &(*counts)[i];
    }
    const std::vector<unsigned char>* discs =
        chosen && given->discs[i].size() == stroke.nodes.size() ? &given->discs[i] : nullptr;
    std::size_t first_segment = 0;  // of the section, in the stroke
    std::size_t first_node = stroke_segs.empty() ? 0 : stroke_segs.front().start;  // likewise
    for (const Contour& section : split_stroke_at_corners(stroke, shared ? (*corners)[i] : own)) {
      const std::size_t node_at = first_node;
      first_node += section.nodes.empty() ? 0 : section.nodes.size() - 1;
      const std::vector<ContourSegment> segs = contour_segments(section);
      if (segs.empty()) continue;
      const Brush brush = section.ink ? bounded_brush(*section.ink) : layer_brush;
      const bool counted = given_counts && first_segment + segs.size() <= given_counts->size();
      const bool loop = is_loop(section);
      const std::optional<DiscChain> chain = loop ? std::nullopt : disc_chain(section, segs, brush);
      if (record && chain && node_at + chain->c.size() <= stroke.nodes.size()) {
        std::vector<unsigned char>& flags = record->discs[i];
        if (chain->steep) flags[node_at] |= 2;
        for (std::size_t k = 0; k < chain->c.size(); ++k) flags[node_at + k] |= chain->shows[k] ? 1 : 0;
      }
      // A chain where any master's is: its discs those that show in any.
      const bool as_chain = chain && (discs ? ((*discs)[node_at] & 2) != 0 : chain->steep) &&
                            (!discs || node_at + chain->c.size() <= discs->size());
      std::optional<OutlinePath> chain_path;
      if (as_chain && !record) {
        std::vector<bool> kept(chain->c.size(), false);
        for (std::size_t k = 0; k < kept.size(); ++k) kept[k] = discs && ((*discs)[node_at + k] & 1) != 0;
        chain_path = disc_chain_path(*chain, kept);
      }
      if (record && (!both_cut || as_chain)) {
        first_segment += segs.size();
        continue;
      }
      OutlinePath path;
      if (chain_path) {
        path = *chain_path;
        first_segment += segs.size();
      } else {
        Side sides =
            build_sides(section, segs, brush, counted ? given_counts->data() + first_segment : nullptr, whole_units);
        first_segment += segs.size();
        if (loop) {
          ring(path, sides.left, sides.straight);
          ring(path, sides.right, sides.straight);
        } else {
          const GoneSides here = both_cut ? gone_sides(section_ends(section, segs, sides), sides) : 0u;
          if (record) {
            record->gone[i] |= here;
            continue;
          }
          const GoneSides drawn = chosen ? given->gone[i] & here : here;
          path = open_section_path(section, segs, sides, brush, drawn, here);
        }
      }
      std::vector<Contour> made = contours_from_path(path);
      for (Contour& c : made) {
        c.closed = true;
        c.ink.reset();
      }
      if (!loop) {
        for (Contour& c : made) reverse_contour(c);
      } else if (made.size() == 2) {
        reverse_contour(made[0]);
      } else {
        for (Contour& c : made) {
          if (contour_area(c) < 0.0) reverse_contour(c);
        }
      }
      for (Contour& c : made) out.contours.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

Layer expand_strokes(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                     const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& choices,
                     bool whole_units) {
  return expand(layer, corners, counts, choices, nullptr, whole_units);
}

StrokeChoices stroke_choices(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                             const std::optional<SideCounts>& counts, bool whole_units) {
  StrokeChoices out;
  const std::size_t n = strokes_of(layer).size();
  out.gone.assign(n, 0u);
  out.discs.assign(n, {});
  if (layer.ink) expand(layer, corners, counts, std::nullopt, &out, whole_units);
  return out;
}

std::optional<StrokeChoices> shared_stroke_choices(const std::vector<StrokeChoices>& layers) {
  if (layers.empty()) return std::nullopt;
  StrokeChoices out = layers.front();
  for (const StrokeChoices& other : layers) {
    if (other.gone.size() != out.gone.size() || other.discs.size() != out.discs.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.gone.size(); ++i) out.gone[i] &= other.gone[i];
    for (std::size_t i = 0; i < out.discs.size(); ++i) {
      if (other.discs[i].size() != out.discs[i].size()) return std::nullopt;
      for (std::size_t k = 0; k < out.discs[i].size(); ++k) out.discs[i][k] |= other.discs[i][k];
    }
  }
  return out;
}

}  // namespace tv
