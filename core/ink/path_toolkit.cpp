#include "core/ink/path_toolkit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <limits>
#include <utility>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/geom/winding.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double near_point = 0.5;
constexpr double merge_distance = 1.5;
constexpr double flat_distance = 0.75;
constexpr double degenerate = 1e-9;
constexpr double cos_30_degrees = 0.8660254037844387;

bool on_curve(const Node& n) { return n.kind != NodeKind::Off; }

Node node_of(const EditNode& e, NodeKind kind) {
  Node n;
  n.x = e.x;
  n.y = e.y;
  n.kind = kind;
  n.smooth = e.smooth;
  n.star = e.star;
  n.w = e.w;
  n.cap = e.cap;
  return n;
}

OutlinePath contour_path(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return p;
}

std::size_t on_curve_count(const Contour& c) {
  return static_cast<std::size_t>(std::count_if(c.nodes.begin(), c.nodes.end(), on_curve));
}

void drop_at_most(std::vector<Contour>& contours, double area) {
  std::erase_if(contours, [area](const Contour& c) {
    return on_curve_count(c) < 2 || !(std::abs(path_signed_area(contour_path(c))) > area);
  });
}

// Whether the winding number changes within a hair of p.
bool on_boundary(const OutlinePath& path, Point p) {
  constexpr double e = 1e-3;
  const int w = winding_number(path, {p.x + e, p.y + e});
  return winding_number(path, {p.x - e, p.y + e}) != w || winding_number(path, {p.x + e, p.y - e}) != w ||
         winding_number(path, {p.x - e, p.y - e}) != w;
}

double frac(double v) { return std::fmod(v, 1.0); }

Point rounded(Point p) { return {std::round(p.x), std::round(p.y)}; }

// The integer point near from + t·dir, t within [lo, hi], that lies nearest
// the line through `from` along `dir` (then nearest t = want).
Point handle_on_line(Point from, Point dir, double lo, double hi, double want) {
  const Point d = dir * (1.0 / std::max(length(dir), 1e-12));
  Point best = rounded(from + d * want);
  double best_off = std::abs(cross(best - from, d)), best_len = std::abs(dot(best - from, d) - want);
  Point cell{std::numeric_limits<double>::quiet_NaN(), 0.0};
  for (double t = lo; t <= hi + 1e-9; t += 0.5) {
    // Once a point on the line is found, only a nearer length can win, and
    // the corners from here on (within 1.5 of the line's point at t) are
    // all farther.
    if (best_off <= 1e-9 && t - 1.5 - want > best_len) break;
    const Point q = from + d * t;
    // The next step often stays in the same cell: its corners are judged.
    const Point here{std::floor(q.x), std::floor(q.y)};
    const bool inside = q.x != here.x && q.y != here.y;  // four distinct corners
    if (inside && here == cell) continue;
    cell = inside ? here : Point{std::numeric_limits<double>::quiet_NaN(), 0.0};
    // dot(c − from, d) and cross(c − from, d) for the four corners c, from
    // the products of each corner's coordinates, worked out once.
    const double ys[2] = {here.y, std::ceil(q.y)};
    const double uy[2] = {ys[0] - from.y, ys[1] - from.y};
    const double along_y[2] = {uy[0] * d.y, uy[1] * d.y};
    const double across_y[2] = {uy[0] * d.x, uy[1] * d.x};
    for (double x : {here.x, std::ceil(q.x)}) {
      const double ux = x - from.x;
      const double along_x = ux * d.x, across_x = ux * d.y;
      for (int k = 0; k < 2; ++k) {
        const double along = along_x + along_y[k];
        if (along < 0.5) continue;
        const double off = std::abs(across_x - across_y[k]);
        const double miss = std::abs(along - want);
        if (off < best_off - 1e-9 || (off < best_off + 1e-9 && miss < best_len)) {
          best = Point{x, ys[k]};
          best_off = off;
          best_len = miss;
        }
      }
    }
  }
  return best;
}

// How far, across itself, the cubic a, b, c, d moves when its handle c
// moves by dh and its end d by dn, to first order, judged at a quarter, half
// and three quarters of it. A handle slid along its own direction keeps the
// curve's end where it was, not its middle: a round end's handle made 4
// units longer swells it by 1.6 units.
double bend_across(Point a, Point b, Point c, Point d, Point dh, Point dn) {
  double most = 0.0;
  for (double t : {0.25, 0.5, 0.75}) {
    const double u = 1.0 - t;
    const Point tangent = (b - a) * (u * u) + (c - b) * (2.0 * t * u) + (d - c) * (t * t);
    const Point moved = dh * (3.0 * t * t * u) + dn * (t * t * t);
    const double l = length(tangent);
    most = std::max(most, l < 1e-9 ? length(moved) : std::abs(cross(moved, tangent)) / l);
  }
  return most;
}

// As far across itself as rounding lets a curve bend when a handle is set
// in line: about what rounding a node moves it.
constexpr double bend_limit = 0.5;
// A handle slid along itself to lie in line may bend its curve about as far
// as rounding a point moves it diagonally, never by units.
constexpr double slide_bend_limit = 0.75;

// Whether the node `at`, whose segment on one side leaves along `was` and
// will leave along `now`, keeps its tangent: a corner (turning by 10° or
// more on `other`, the far side's handle or neighbour) has none to keep; a
// smooth node keeps it when the turn stays within half a degree, or when its
// handle (`handle`, set here) can be put on the new line at a whole point,
// moving at most 1.5 units across its own direction. `curve`, when given,
// is the far node and far handle of the handle's curve, which may then bend
// by no more than `slide_bend_limit`.
bool stays_smooth(std::optional<Point>& handle, Point other, Point at, Point was, Point now,
                  std::optional<std::pair<Point, Point>> curve = std::nullopt) {
  constexpr double deg = 3.14159265358979323846 / 180.0;
  const Point side = other - at;
  if (length(side) < 1e-9) return true;
  if (angle_between(side, -1.0 * was) >= 10.0 * deg) return true;  // a corner stays one
  if (angle_between(side, -1.0 * now) <= 0.5 * deg) return true;
  if (!handle) return false;  // a straight neighbour cannot turn
  const double l = length(side);
  const double spread = std::min(0.1 * l + 1.0, 3.0);
  const double lo = std::max(l - spread, 0.5), hi = l + spread;
  const Point h = handle_on_line(at, -1.0 * now, lo, hi, l);
  if (std::abs(cross(h - *handle, side)) / l > 1.5 || angle_between(h - at, -1.0 * now) > 0.5 * deg) return false;
  // The point nearest the line may lie a cell beyond the lengths searched:
  // a tapered tip's handle slid from 14 units to 11 (or 12 to 14) bent its
  // curve by a unit. The curve stays instead.
  const double along = dot(h - at, -1.0 * now) / std::max(length(now), 1e-12);
  if (along < lo - 1e-9 || along > hi + 1e-9) return false;
  if (curve && bend_across(curve->first, curve->second, *handle, at, h - *handle, Point{0, 0}) > slide_bend_limit) {
    return false;
  }
  handle = h;
  return true;
}

}  // namespace

std::vector<EditNode> contour_to_edit_nodes(const Contour& contour) {
  std::vector<EditNode> out;
  std::vector<std::size_t> edit_of(contour.nodes.size(), SIZE_MAX);
  for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
    const Node& n = contour.nodes[i];
    if (!on_curve(n)) continue;
    edit_of[i] = out.size();
    EditNode e;
    e.w = n.w;
    e.cap = n.cap;
    e.x = n.x;
    e.y = n.y;
    e.smooth = n.smooth;
    e.star = n.star;
    out.push_back(e);
  }
  for (const ContourSegment& seg : contour_segments(contour)) {
    if (seg.off_curves.size() < 2) continue;
    if (edit_of[seg.start] == SIZE_MAX || edit_of[seg.end] == SIZE_MAX) continue;
    const Node& h1 = contour.nodes[seg.off_curves.front()];
    const Node& h2 = contour.nodes[seg.off_curves.back()];
    out[edit_of[seg.start]].handle_out = Point{h1.x, h1.y};
    out[edit_of[seg.end]].handle_in = Point{h2.x, h2.y};
  }
  return out;
}

Contour edit_nodes_to_contour(const std::vector<EditNode>& nodes, bool closed) {
  Contour c;
  c.closed = closed;
  if (nodes.empty()) return c;
  c.nodes.push_back(node_of(nodes[0], closed ? NodeKind::Line : NodeKind::Move));
  auto curve_between = [&](const EditNode& a, const EditNode& b) {
    c.nodes.push_back(make_node(a.handle_out.value_or(a.at()), NodeKind::Off));
    c.nodes.push_back(make_node(b.handle_in.value_or(b.at()), NodeKind::Off));
  };
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const EditNode& a = nodes[i - 1];
    const EditNode& b = nodes[i];
    if (!a.handle_out && !b.handle_in) {
      c.nodes.push_back(node_of(b, NodeKind::Line));
    } else {
      curve_between(a, b);
      c.nodes.push_back(node_of(b, NodeKind::Curve));
    }
  }
  if (closed && nodes.size() >= 2) {
    const EditNode& last = nodes.back();
    const EditNode& first = nodes.front();
    if (last.handle_out || first.handle_in) {
      curve_between(last, first);
      c.nodes.front().kind = NodeKind::Curve;
    }
  }
  return c;
}

OutlinePath jitter_path(const OutlinePath& path, double seed) {
  OutlinePath out = path;
  double k = 0.0;
  for (PathElement& e : out.elements) {
    std::size_t count = 0;
    switch (e.verb) {
      case PathVerb::Move:
        k += 1.0;
        count = 1;
        break;
      case PathVerb::Line:
        count = 1;
        break;
      case PathVerb::Quad:
        count = 2;
        break;
      case PathVerb::Cubic:
        count = 3;
        break;
      case PathVerb::Close:
        break;
    }
    const Point offset{0.002 * frac(0.618 * k + seed), 0.002 * frac(0.414 * k + seed)};
    for (std::size_t i = 0; i < count; ++i) e.pts[i] = e.pts[i] + offset;
  }
  return out;
}

std::optional<std::vector<OutlinePath>> union_paths_robust(const OutlinePath& a, const OutlinePath& b,
                                                           BoolOp op, BooleanRun run) {
  if (auto first = run(a, b, op)) return first;
  return run(jitter_path(a, 0.13), jitter_path(b, 0.57), op);
}

int clean_polygon(Contour& contour, bool keep_smooth_curves, bool keep_middles, bool keep_band_ends) {
  std::vector<EditNode> nodes = contour_to_edit_nodes(contour);
  const bool closed = contour.closed;

  // Handles, segment by segment.
  const std::size_t segments = nodes.empty() ? 0 : closed ? nodes.size() : nodes.size() - 1;
  for (std::size_t i = 1; i <= segments; ++i) {
    EditNode& a = nodes[i - 1];
    EditNode& b = nodes[i % nodes.size()];
    const Point p0 = a.at();
    const Point p3 = b.at();
    const Point g = p3 - p0;
    const double h = length(g);
    if (h > degenerate) {
      if (a.handle_out) {
        const Point l = *a.handle_out - p0;
        const double ll = length(l);
        if (ll > degenerate && dot(l, g) / (ll * h) < -0.5) a.handle_out.reset();
      }
      if (b.handle_in) {
        const Point m = *b.handle_in - p3;
        const double lm = length(m);
        if (lm > degenerate && dot(m, -g) / (lm * h) < -0.5) b.handle_in.reset();
      }
    }
    auto flat = [&](const std::optional<Point>& handle, Point own) {
      if (!handle) return true;
      if (length(*handle - own) < near_point) return true;
      if (h < degenerate) return false;
      const Point v = *handle - p0;
      const double t = dot(v, g) / (h * h);
      return std::abs(cross(v, g)) / h < flat_distance && t >= -0.01 && t <= 1.01;
    };
    // Two nodes enclose nothing but by their curves (a thin nib's dot): those stay.
    const bool keeps_curves = nodes.size() == 2 && closed;
    if (!keeps_curves && flat(a.handle_out, p0) && flat(b.handle_in, p3)) {
      // A smooth node at either end stays smooth where its other handle can
      // be set in line with the new straight segment; where it cannot, the
      // curve stays when asked.
      const std::size_t n = nodes.size();
      const bool has_before = closed || i >= 2, has_after = closed || i + 1 <= segments;
      const Point out_was = a.handle_out && length(*a.handle_out - p0) > degenerate ? *a.handle_out - p0 : g;
      const Point in_was = b.handle_in && length(*b.handle_in - p3) > degenerate ? *b.handle_in - p3 : -1.0 * g;
      std::optional<Point> a_in = a.handle_in, b_out = b.handle_out;
      const Point a_from = a_in ? *a_in : has_before ? nodes[(i + n - 2) % n].at() : p0;
      const Point b_to = b_out ? *b_out : has_after ? nodes[(i + 1) % n].at() : p3;
      // The far end of the curve each of those handles belongs to.
      std::optional<std::pair<Point, Point>> a_curve, b_curve;
      if (keep_middles && a_in && has_before) {
        const EditNode& f = nodes[(i + n - 2) % n];
        a_curve = std::pair{f.at(), f.handle_out.value_or(f.at())};
      }
      if (keep_middles && b_out && has_after) {
        const EditNode& f = nodes[(i + 1) % n];
        b_curve = std::pair{f.at(), f.handle_in.value_or(f.at())};
      }
      const bool a_keeps = h > degenerate && stays_smooth(a_in, a_from, p0, out_was, g, a_curve);
      const bool b_keeps = h > degenerate && stays_smooth(b_out, b_to, p3, in_was, -1.0 * g, b_curve);
      // A flat curve whose handles cross hooks back on itself (a piece a
      // few units long whose handles rounding moved past each other): it
      // goes straight, the node keeping what turn it can.
      const Point h1 = a.handle_out.value_or(p0), h2 = b.handle_in.value_or(p3);
      auto side = [](Point u, Point v, Point w) { return cross(v - u, w - u); };
      const double s1 = side(p0, h1, h2), s2 = side(p0, h1, p3), s3 = side(h2, p3, p0), s4 = side(h2, p3, h1);
      const bool hooked = ((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) &&
                          ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0));
      if (!keep_smooth_curves || (a_keeps && b_keeps) || h <= degenerate || hooked) {
        a.handle_out.reset();
        b.handle_in.reset();
        if (a_keeps) a.handle_in = a_in;
        if (b_keeps) b.handle_out = b_out;
      }
    }
  }

  // Nodes, one at a time. A node goes when it lies on the line through its
  // neighbours, and so does every node dropped before between them: judged
  // against the current neighbours alone, a dense curve drifted by units as
  // one near-collinear point after another went.
  const std::size_t before = nodes.size();
  std::vector<std::vector<Point>> dropped(nodes.size());  // after each node, in order
  auto within = [&](Point o, Point q, Point u, double lu) {
    const Point v = o - q;
    const double off = lu < degenerate ? length(v) : std::abs(cross(v, u)) / lu;
    const double t = lu < degenerate ? 0.0 : dot(v, u) / (lu * lu);
    return off < near_point && t > 0.0 && t < 1.0;
  };
  // A short segment between two sides that run back along each other is
  // the end of a band a unit or so wide (a thin nib's stroke, a crossing
  // stroke's end): taking either node away would draw the sides together
  // into a point and the band into a wedge.
  auto band_end = [&](std::size_t qk, std::size_t pk) {
    const std::size_t n = nodes.size();
    if (!keep_band_ends || (!closed && (qk == 0 || pk + 1 == n))) return false;
    const EditNode& q = nodes[qk];
    const EditNode& p = nodes[pk];
    if (!(length(p.at() - q.at()) < 2.0 * merge_distance)) return false;
    Point before = q.handle_in ? q.at() - *q.handle_in : Point{0.0, 0.0};
    if (length(before) < degenerate) before = q.at() - nodes[(qk + n - 1) % n].at();
    Point after = p.handle_out ? *p.handle_out - p.at() : Point{0.0, 0.0};
    if (length(after) < degenerate) after = nodes[(pk + 1) % n].at() - p.at();
    const double lb = length(before), la = length(after);
    return lb > degenerate && la > degenerate && dot(before, after) < -cos_30_degrees * lb * la;
  };
  auto qualifies = [&](std::size_t k, std::size_t pk, std::size_t rk) {
    const EditNode& p = nodes[k];
    const EditNode& q = nodes[pk];
    const EditNode& r = nodes[rk];
    if (length(p.at() - q.at()) < merge_distance) return !band_end(pk, k);
    if (p.handle_in || p.handle_out || q.handle_out || r.handle_in) return false;
    const Point o = p.at() - q.at();
    const Point u = r.at() - q.at();
    if (!(dot(o, u) > 0.0 && dot(u, p.at() - r.at()) < 0.0)) return false;
    const double lu = length(u);
    const double off = lu < degenerate ? length(o) : std::abs(cross(o, u)) / lu;
    if (!(off < near_point)) return false;
    // Half a unit off the line is half of a thin band's end.
    if (band_end(k, rk) || band_end(pk, k)) return false;
    for (const std::vector<Point>* run : {&dropped[pk], &dropped[k]}) {
      for (Point d : *run) {
        if (!within(d, q.at(), u, lu)) return false;
      }
    }
    return true;
  };
  std::size_t from = 1;
  while (nodes.size() >= 3) {
    const std::size_t n = nodes.size();
    std::optional<std::size_t> victim;
    std::size_t pred = 0;
    if (closed && from <= 1 && qualifies(0, n - 1, 1)) {
      victim = 0;
      pred = n - 1;
    }
    for (std::size_t k = std::max<std::size_t>(from, 1); !victim && k <= (closed ? n - 1 : n - 2); ++k) {
      if (qualifies(k, k - 1, (k + 1) % n)) {
        victim = k;
        pred = k - 1;
      }
    }
    if (!victim && from > 1) {
      from = 1;  // the nodes before were judged against neighbours since changed
      continue;
    }
    if (!victim) break;
    if (length(nodes[*victim].at() - nodes[pred].at()) < merge_distance && !band_end(pred, *victim)) {
      nodes[pred].handle_out = nodes[*victim].handle_out;
    }
    std::vector<Point>& into = dropped[pred];
    into.push_back(nodes[*victim].at());
    into.insert(into.end(), dropped[*victim].begin(), dropped[*victim].end());
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*victim));
    dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(*victim));
    from = *victim == 0 ? 1 : std::max<std::size_t>(pred, 1);
  }

  Contour rebuilt = edit_nodes_to_contour(nodes, closed);
  update_smooth_flags(rebuilt);
  contour.nodes = std::move(rebuilt.nodes);
  return static_cast<int>(before - nodes.size());
}

void orient_contours(std::vector<Contour>& contours) {
  std::vector<OutlinePath> paths;
  paths.reserve(contours.size());
  for (const Contour& c : contours) paths.push_back(contour_path(c));
  for (std::size_t i = 0; i < contours.size(); ++i) {
    Contour& c = contours[i];
    if (!c.closed) continue;
    const auto first = std::find_if(c.nodes.begin(), c.nodes.end(), on_curve);
    if (first == c.nodes.end()) continue;
    // The depth is read at the first on-curve node; when that node lies on
    // another contour (two outlines touching at a corner), the answer there
    // is arbitrary, so the first node clear of every other contour is used.
    Point p{first->x, first->y};
    for (auto it = first; it != c.nodes.end(); ++it) {
      if (!on_curve(*it)) continue;
      const Point q{it->x, it->y};
      bool clear = true;
      for (std::size_t j = 0; j < contours.size() && clear; ++j) {
        if (j != i && contours[j].closed) clear = !on_boundary(paths[j], q);
      }
      if (clear) {
        p = q;
        break;
      }
    }
    int depth = 0;
    for (std::size_t j = 0; j < contours.size(); ++j) {
      if (j != i && contours[j].closed && winding_number(paths[j], p) != 0) ++depth;
    }
    const double area = path_signed_area(paths[i]);
    const bool even = depth % 2 == 0;
    if ((even && !(area > 0.0)) || (!even && area > 0.0)) reverse_contour(c);
  }
  if (contours.size() > 1) sort_contours_by_area(contours);
}

void drop_small_contours(std::vector<Contour>& contours) { drop_at_most(contours, 0.5); }
void drop_specks(std::vector<Contour>& contours) { drop_at_most(contours, 2.0); }

namespace {

double signed_area_of(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return path_signed_area(p);
}

// Every node and handle to the whole unit on the outer side of the contour
// at its node (across the direction of the node's neighbours), so that a
// contour a unit or so thin keeps an inside.
void round_outwards(std::vector<EditNode>& nodes, double orientation) {
  const std::vector<EditNode> given = nodes;
  const std::size_t n = given.size();
  // The nearest of the four whole points around p that is not inside.
  auto away = [](Point p, Point out) {
    Point best{std::round(p.x), std::round(p.y)};
    double nearest = std::numeric_limits<double>::infinity();
    for (double x : {std::floor(p.x), std::ceil(p.x)}) {
      for (double y : {std::floor(p.y), std::ceil(p.y)}) {
        const Point q{x, y};
        if (dot(q - p, out) < -1e-9 || !(length(q - p) < nearest)) continue;
        nearest = length(q - p);
        best = q;
      }
    }
    return best;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Point along = given[(i + 1) % n].at() - given[(i + n - 1) % n].at();
    const Point out = unit_or_zero(Point{along.y, -along.x} * orientation);
    const Point at = away(given[i].at(), out);
    nodes[i].x = at.x;
    nodes[i].y = at.y;
    if (given[i].handle_in) nodes[i].handle_in = away(*given[i].handle_in, out);
    if (given[i].handle_out) nodes[i].handle_out = away(*given[i].handle_out, out);
  }
}

void bend_straight_sides(std::vector<EditNode>& nodes, const std::vector<std::size_t>* bends);

}  // namespace

void round_contour_keeping_smooth(Contour& contour, bool keep_middles, const std::vector<std::size_t>* bends) {
  std::vector<EditNode> edit = contour_to_edit_nodes(contour);
  round_nodes_keeping_smooth(edit, keep_middles, bends);
  contour = edit_nodes_to_contour(edit, true);
}

std::vector<std::size_t> contour_rounding_bends(const Contour& contour) {
  return sides_rounding_bends(contour_to_edit_nodes(contour));
}

void round_contour_keeping_inside(Contour& contour, const std::vector<std::size_t>* bends) {
  const Contour given = contour;
  round_contour_keeping_smooth(contour, false, bends);
  // A contour a unit or so thin, such as the ink of the thinnest nib, may
  // lose its inside to rounding (its sides on one line once cleaned): it is
  // rounded outwards instead.
  const double before = signed_area_of(given);
  const std::optional<Box> box = path_bounds(contour_path(given));
  if (!box || !(std::abs(before) > 1e-6)) return;
  const double reach = std::hypot(box->x1 - box->x0, box->y1 - box->y0);
  if (!(std::abs(before) < 3.0 * reach)) return;
  // Judged by the clean-up as it was before band ends were kept, which the
  // plain expansion of a font of several masters is tuned to.
  Contour probe = contour;
  clean_polygon(probe, false, false, false);
  if (on_curve_count(probe) >= 3 && std::abs(signed_area_of(probe)) >= 0.5 * std::abs(before)) return;
  std::vector<EditNode> outwards = contour_to_edit_nodes(given);
  round_outwards(outwards, before > 0.0 ? 1.0 : -1.0);
  bend_straight_sides(outwards, bends);
  contour = edit_nodes_to_contour(outwards, true);
}

namespace {

// The shortest whole vector along a whole vector `v`.
std::optional<Point> whole_step_of(Point v) {
  const long x = std::lround(v.x), y = std::lround(v.y);
  const long g = std::gcd(std::labs(x), std::labs(y));
  if (g == 0) return std::nullopt;
  return Point{static_cast<double>(x / g), static_cast<double>(y / g)};
}

}  // namespace

namespace {

// The whole point about a third of the way from `from` to `to` nearest the
// line between them.
Point whole_point_near_third(Point from, Point to) {
  const Point into = to - from;
  const double l = length(into);
  Point best = rounded(from + into * (1.0 / 3.0));
  if (!(l > 1e-9)) return best;
  const Point d = into * (1.0 / l);
  double best_off = std::abs(cross(best - from, d));
  for (double t = 0.25 * l; t <= 0.4 * l && best_off > 1e-9; t += 0.5) {
    const Point q = from + d * t;
    for (double cx : {std::floor(q.x), std::ceil(q.x)}) {
      for (double cy : {std::floor(q.y), std::ceil(q.y)}) {
        const double o = std::abs(cross(Point{cx, cy} - from, d));
        if (o < best_off) {
          best_off = o;
          best = {cx, cy};
        }
      }
    }
  }
  return best;
}

// Every side of `bends` still straight becomes a curve along its own line,
// so that it has the nodes it has in the masters that bend it.
void bend_straight_sides(std::vector<EditNode>& nodes, const std::vector<std::size_t>* bends) {
  const std::size_t n = nodes.size();
  if (!bends || n < 2) return;
  for (std::size_t s : *bends) {
    if (s >= n) continue;
    EditNode& a = nodes[s];
    EditNode& b = nodes[(s + 1) % n];
    if (a.handle_out || b.handle_in) continue;
    a.handle_out = whole_point_near_third(a.at(), b.at());
    b.handle_in = whole_point_near_third(b.at(), a.at());
  }
}

void round_nodes(std::vector<EditNode>& nodes, bool keep_middles, const std::vector<std::size_t>* bends,
                 std::vector<std::size_t>* wanted);

}  // namespace

void round_nodes_keeping_smooth(std::vector<EditNode>& nodes, bool keep_middles,
                                const std::vector<std::size_t>* bends) {
  round_nodes(nodes, keep_middles, bends, nullptr);
}

std::vector<std::size_t> sides_rounding_bends(const std::vector<EditNode>& nodes) {
  std::vector<EditNode> copy = nodes;
  std::vector<std::size_t> out;
  round_nodes(copy, false, nullptr, &out);
  return out;
}

namespace {

// How far from a straight side's line the handles of the flat curve it
// becomes may lie: the curve then strays 4/9 of it, 0.3 unit.
constexpr double flat_handle_reach = 0.3 / (4.0 / 9.0);

void round_nodes(std::vector<EditNode>& nodes, bool keep_middles, const std::vector<std::size_t>* bends,
                 std::vector<std::size_t>* wanted) {
  const std::size_t n = nodes.size();
  if (n == 0) return;
  constexpr double smooth_turn = 10.0 * 3.14159265358979323846 / 180.0;
  // A handle set in line may slide along its own direction, which keeps the
  // curve's end (not its middle: see bend_across), but move at most this far
  // across it: a real font's soft corner of 3° on a long handle must stay a
  // corner, not be bent by units.
  constexpr double handle_reach = 1.5;
  auto across = [](Point moved, Point exact, Point node) {
    const Point d = exact - node;
    const double l = length(d);
    return l < 1e-9 ? length(moved - exact) : std::abs(cross(moved - exact, d)) / l;
  };
  std::vector<EditNode> exact = nodes;
  auto before = [&](const std::vector<EditNode>& v, std::size_t k) {
    return v[k].handle_in ? *v[k].handle_in : v[(k + n - 1) % n].at();
  };
  auto after = [&](const std::vector<EditNode>& v, std::size_t k) {
    return v[k].handle_out ? *v[k].handle_out : v[(k + 1) % n].at();
  };
  std::vector<char> smooth(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const EditNode& e = exact[k];
    if (!e.handle_in && !e.handle_out) continue;
    smooth[k] = angle_between(e.at() - before(exact, k), after(exact, k) - e.at()) < smooth_turn;
  }
  for (EditNode& e : nodes) {
    const Point p = rounded(e.at());
    e.x = p.x;
    e.y = p.y;
  }
  // Straight segments: upright or level when they nearly are. The line goes
  // where it was on average; halfway between two units, to the side away
  // from the ink (its right), so that snapping never eats into a stem.
  auto snapped = [](double mean, bool up) {
    const double f = mean - std::floor(mean);
    if (std::abs(f - 0.5) < 0.25) return up ? std::ceil(mean) : std::floor(mean);
    return std::round(mean);
  };
  for (std::size_t k = 0; k < n && n >= 2; ++k) {
    EditNode& a = nodes[k];
    EditNode& b = nodes[(k + 1) % n];
    if (a.handle_out || b.handle_in) continue;
    const double dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const EditNode& xa = exact[k];
    const EditNode& xb = exact[(k + 1) % n];
    // Only a lean that rounding made: a side that leaned by half a unit or
    // more before (a thin band keeping its width on whole units, cut where
    // another crosses it) is drawn so, or each side of the band would step
    // away from it and the band stand two units wide.
    if (dx > 0.0 && dx <= 1.0 && dy >= 40.0 * dx && std::abs(xb.x - xa.x) < 0.5) {
      a.x = b.x = snapped(0.5 * (xa.x + xb.x), b.y > a.y);
    } else if (dy > 0.0 && dy <= 1.0 && dx >= 40.0 * dy && std::abs(xb.y - xa.y) < 0.5) {
      a.y = b.y = snapped(0.5 * (xa.y + xb.y), b.x < a.x);
    }
  }
  // Straight sides turned into flat curves at a node: the node, whether
  // the side arrives at it, and the whole handle it meets the node with.
  struct Flattened {
    std::size_t node;
    bool comes_in;
    Point handle;
  };
  std::vector<Flattened> flattened;
  for (std::size_t k = 0; k < n; ++k) {
    EditNode& e = nodes[k];
    const EditNode& x = exact[k];
    const Point at = e.at();
    if (e.handle_in) e.handle_in = rounded(*x.handle_in + (at - x.at()));
    if (e.handle_out) e.handle_out = rounded(*x.handle_out + (at - x.at()));
    if (!smooth[k]) continue;
    const double l_in = length(before(exact, k) - x.at());
    const double l_out = length(after(exact, k) - x.at());
    auto range = [](double l) {
      const double spread = std::min(0.1 * l + 1.0, 3.0);
      return std::pair{std::max(l - spread, 0.5), l + spread};
    };
    if (!e.handle_in || !e.handle_out) {
      // One side straight: its line sets the direction of the other handle.
      const Point line = e.handle_in ? nodes[(k + 1) % n].at() - at : at - nodes[(k + n - 1) % n].at();
      if (length(line) < 1e-9) continue;
      // A short handle gives directions coarsely: it may grow to two and a
      // half times, as in the pair below, but stay within 0.4 of its
      // segment's chord, so that the curve keeps its shape.
      auto grown = [&](double l, Point far_end) {
        const double chord = length(far_end - at);
        return std::pair{range(l).first, std::max(range(l).second, std::min(2.5 * l + 2.0, 0.4 * chord))};
      };
      // Of the whole points within a quarter degree of the line, the one
      // nearest the handle's length: the point nearest the line alone may
      // be units shorter (a fillet's handle cut from 23 to 19 units), which
      // flattens the curve.
      auto in_line = [&](Point dir, double lo, double hi, double want) {
        constexpr double quarter_degree = 0.25 * 3.14159265358979323846 / 180.0;
        const Point d = dir * (1.0 / std::max(length(dir), 1e-12));
        std::optional<Point> best;
        double best_miss = 0.0;
        for (double t = lo; t <= hi + 1e-9; t += 0.5) {
          const Point q = at + d * t;
          for (double cx : {std::floor(q.x), std::ceil(q.x)}) {
            for (double cy : {std::floor(q.y), std::ceil(q.y)}) {
              const Point c{cx, cy};
              const double along = dot(c - at, d);
              if (along < 0.5 || std::abs(cross(c - at, d)) > along * std::tan(quarter_degree)) continue;
              const double miss = std::abs(along - want);
              if (!best || miss < best_miss) {
                best = c;
                best_miss = miss;
              }
            }
          }
        }
        return best ? *best : handle_on_line(at, dir, lo, hi, want);
      };
      // Set in line, the handle may not swell or flatten its curve.
      // `far`: the curve's other node, its handle toward this one `far_h`.
      auto swells = [&](Point h, Point exact_h, Point far, std::optional<Point> far_h) {
        if (!keep_middles) return false;
        return bend_across(far, far_h.value_or(far), exact_h, x.at(), h - exact_h - (at - x.at()), at - x.at()) >
               slide_bend_limit;
      };
      if (e.handle_out) {
        const auto [lo, hi] = grown(l_out, nodes[(k + 1) % n].at());
        const Point h = in_line(line, lo, hi, l_out);
        const EditNode& xf = exact[(k + 1) % n];
        if (across(h, *x.handle_out + (at - x.at()), at) <= handle_reach &&
            !swells(h, *x.handle_out, xf.at(), xf.handle_in)) {
          e.handle_out = h;
        }
      } else {
        const auto [lo, hi] = grown(l_in, nodes[(k + n - 1) % n].at());
        const Point h = in_line(-line, lo, hi, l_in);
        const EditNode& xf = exact[(k + n - 1) % n];
        if (across(h, *x.handle_in + (at - x.at()), at) <= handle_reach &&
            !swells(h, *x.handle_in, xf.at(), xf.handle_out)) {
          e.handle_in = h;
        }
      }
      // A short handle cannot lie in line with a long side at an odd angle
      // (a flank along (-239, -215) met by a handle of 3 units): the side
      // becomes a flat curve that meets the node along the handle, bending
      // a fraction of a unit near its end where the node would kink. Its
      // handles are set once every node is rounded. Only a node that was
      // smooth before rounding: a designer's own soft corner of a few
      // degrees, whole already, keeps its corner and its line.
      const Point handle = e.handle_out ? *e.handle_out - at : at - *e.handle_in;
      const double turn = angle_between(line, handle);
      constexpr double kinked = 0.5 * 3.14159265358979323846 / 180.0;
      constexpr double most_turn = 5.0 * 3.14159265358979323846 / 180.0;
      const double turn_before =
          angle_between(x.at() - before(exact, k), after(exact, k) - x.at());
      if (turn > kinked && turn <= most_turn && turn_before <= kinked && length(line) >= 40.0) {
        if (const std::optional<Point> step = whole_step_of(handle)) {
          // The curve strays 4/9 of its handle's offset from the side.
          const double most = std::min(length(line) / 3.0, flat_handle_reach / std::sin(turn));
          const double steps = std::floor(most / length(*step));
          if (steps >= 1.0) flattened.push_back({k, !x.handle_in, *step * steps});
        }
      }
      continue;
    }
    // Two handles: try the integer points along the tangent for the longer
    // handle (whose direction whole units give most finely), each with the
    // shorter one nearest its line, and keep the straightest pair.
    const Point d = (x.at() - before(exact, k)) * (1.0 / std::max(l_in, 1e-12)) +
                    (after(exact, k) - x.at()) * (1.0 / std::max(l_out, 1e-12));
    if (length(d) < 1e-9) continue;
    const Point u = d * (1.0 / length(d));
    const bool out_longer = l_out >= l_in;
    const double l_long = out_longer ? l_out : l_in, l_short = out_longer ? l_in : l_out;
    const Point toward = out_longer ? u : -u;
    const auto [lo, hi] = range(l_long);
    // A short handle gives directions coarsely: it may grow to two and a half times.
    const double lo_short = range(l_short).first, hi_short = std::max(range(l_short).second, 2.5 * l_short + 2.0);
    const Point exact_in = *x.handle_in + (at - x.at()), exact_out = *x.handle_out + (at - x.at());
    const EditNode& xp = exact[(k + n - 1) % n];
    const EditNode& xn = exact[(k + 1) % n];
    const Point prev_at = xp.at(), next_at = xn.at();
    const Point before_prev = xp.handle_out ? *xp.handle_out : prev_at;
    const Point after_next = xn.handle_in ? *xn.handle_in : next_at;
    // Within a quarter degree, the pair nearest the exact handles wins; the
    // node itself may move by a unit.
    constexpr double straight = 0.25 * 3.14159265358979323846 / 180.0;
    auto cost = [&](Point node, Point in, Point out) {
      const double turn = angle_between(node - in, out - node);
      const double moved = length(in - exact_in) + length(out - exact_out) + 2.0 * length(node - at);
      return turn <= straight ? moved : 1e6 * turn + moved;
    };
    double best = cost(at, *e.handle_in, *e.handle_out);
    if (angle_between(at - *e.handle_in, *e.handle_out - at) <= straight) continue;  // plain rounding will do
    const Point moves[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const Point move : moves) {
      // Moving the node is the last resort: stop once the node in place
      // (or a smaller move) gives a pair in line.
      if (angle_between(e.at() - *e.handle_in, *e.handle_out - e.at()) <= straight && length(move) > 0.0) break;
      {
        const Point node = at + move;
        std::vector<Point> tried;  // neighbouring steps share corners: each is judged once
        for (double t = lo; t <= hi + 1e-9; t += 1.0) {
          const Point q = node + toward * t;
          for (double cx : {std::floor(q.x), std::ceil(q.x)}) {
            for (double cy : {std::floor(q.y), std::ceil(q.y)}) {
              const Point far{cx, cy};
              if (dot(far - node, toward) < 0.5 || std::abs(cross(far - node, toward)) > 0.75) continue;
              if (std::find(tried.begin(), tried.end(), far) != tried.end()) continue;
              tried.push_back(far);
              // What the pair costs at least, from the long handle and the
              // node alone: a pair that cannot beat the best needs no short
              // handle sought.
              const double least = length(far - (out_longer ? exact_out : exact_in)) + 2.0 * length(node - at);
              if (!(least < best - 1e-12)) continue;
              // Handles that slide far bend the curves either side of the
              // node: past half a unit across them (as far as rounding a
              // node moves it) the kink is kept, since a bend of a unit and
              // more took long ink curves past their share of the accuracy.
              // The long handle is judged first: the short one is sought
              // only for a long one that passes.
              auto bends_in = [&](Point in) {
                return bend_across(prev_at, before_prev, exact_in, x.at(), in - exact_in, node - x.at()) >
                       bend_limit;
              };
              auto bends_out = [&](Point out) {
                return bend_across(next_at, after_next, exact_out, x.at(), out - exact_out, node - x.at()) >
                       bend_limit;
              };
              if (out_longer ? across(far, exact_out, at) > handle_reach || bends_out(far)
                             : across(far, exact_in, at) > handle_reach || bends_in(far)) {
                continue;
              }
              const Point near = handle_on_line(node, node - far, lo_short, hi_short, l_short);
              const Point in = out_longer ? near : far, out = out_longer ? far : near;
              if (out_longer ? across(in, exact_in, at) > handle_reach || bends_in(in)
                             : across(out, exact_out, at) > handle_reach || bends_out(out)) {
                continue;
              }
              const double c = cost(node, in, out);
              if (c < best - 1e-12) {
                best = c;
                e.x = node.x;
                e.y = node.y;
                e.handle_in = in;
                e.handle_out = out;
              }
            }
          }
        }
      }
    }
  }
  // The node's own handle first, then the far node's where the side's far
  // end is not a flattened node itself.
  for (const Flattened& f : flattened) {
    EditNode& e = nodes[f.node];
    (f.comes_in ? e.handle_in : e.handle_out) = f.comes_in ? e.at() - f.handle : e.at() + f.handle;
  }
  for (const Flattened& f : flattened) {
    const std::size_t k = f.comes_in ? (f.node + n - 1) % n : (f.node + 1) % n;  // the side's far node
    EditNode& far = nodes[k];
    std::optional<Point>& far_side = f.comes_in ? far.handle_out : far.handle_in;
    if (far_side) continue;
    const Point into = nodes[f.node].at() - far.at();  // from the far node into the side
    // In line with the far node's other handle where it is smooth (and
    // that lies along the side), else a third of the way along.
    const std::optional<Point> other = f.comes_in ? far.handle_in : far.handle_out;
    if (smooth[k] && other) {
      const Point out = far.at() - *other;
      const std::optional<Point> fs = whole_step_of(out);
      if (fs && angle_between(out, into) <= 3.14159265358979323846 / 180.0) {
        // A third of the way along, but no farther from the side's line
        // than the node's own handle may lie (its small turn, carried
        // along a side thousands of units long, would bow it by units).
        const double stray = std::abs(cross(*fs, into)) / length(into);
        double m = std::floor(length(into) / 3.0 / length(*fs));
        if (stray > 1e-12) m = std::min(m, std::floor(flat_handle_reach / stray));
        if (m >= 1.0) far_side = far.at() + *fs * m;
      }
    }
    // The whole point about a third of the way along nearest the side.
    if (!far_side) far_side = whole_point_near_third(far.at(), nodes[f.node].at());
  }
  if (wanted) {
    for (const Flattened& f : flattened) wanted->push_back(f.comes_in ? (f.node + n - 1) % n : f.node);
    std::sort(wanted->begin(), wanted->end());
    wanted->erase(std::unique(wanted->begin(), wanted->end()), wanted->end());
  }
  bend_straight_sides(nodes, bends);
}

}  // namespace

namespace {

// The shortest whole vector along `h` (off its line by at most a millionth
// of its length), at most 64 units long; none when there is none.
std::optional<Point> whole_step_along(Point h) {
  const double l = length(h);
  if (l < 1e-9) return std::nullopt;
  const Point u = h * (1.0 / l);
  for (int t = 1; t <= 64; ++t) {
    const Point q = rounded(u * static_cast<double>(t));
    if (length(q) > 0.5 && std::abs(cross(q, u)) < 1e-6 * length(q) && dot(q, u) > 0.0) return q;
  }
  return std::nullopt;
}

// How far apart two curves run, each sampled at 33 points, both ways.
double curves_apart(const BezierSegment& p, const BezierSegment& q) {
  std::vector<Point> mine, theirs;
  for (int i = 0; i <= 32; ++i) {
    mine.push_back(point_at(p, i / 32.0));
    theirs.push_back(point_at(q, i / 32.0));
  }
  auto farthest = [](const std::vector<Point>& from, const std::vector<Point>& to) {
    double most = 0.0;
    for (Point x : from) {
      double near = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i + 1 < to.size(); ++i) {
        near = std::min(near, length(x - nearest_on_edge(x, to[i], to[i + 1])));
      }
      most = std::max(most, near);
    }
    return most;
  };
  return std::max(farthest(mine, theirs), farthest(theirs, mine));
}

// A union that cuts a curve of a smooth node's outline short leaves the
// node and its other handle where they were, on whole units, and the cut
// side's handle shortened along its own direction, between units: rounded
// alone it turns the node by a fraction of a degree more. That handle goes
// instead to a whole multiple of its direction's own whole step, where one
// lies within a quarter of its length, and the handle at the cut's far end
// (a corner, where the union crossed) is fitted again to take up the change,
// so that the curve stays within three quarters of a unit (as far as
// rounding its handles alone may move it) of the cut one. The node then
// turns as it did before the cut.
void keep_cut_handles_in_line(const std::vector<EditNode>& exact, std::vector<EditNode>& nodes) {
  constexpr double deg = 3.14159265358979323846 / 180.0;
  const std::size_t n = exact.size();
  if (n < 3 || nodes.size() != n) return;
  auto turn_at = [](const EditNode& e) {
    if (!e.handle_in || !e.handle_out) return 0.0;
    return angle_between(e.at() - *e.handle_in, *e.handle_out - e.at());
  };
  auto whole = [](Point p) { return p.x == std::round(p.x) && p.y == std::round(p.y); };
  for (std::size_t k = 0; k < n; ++k) {
    const EditNode& e = exact[k];
    EditNode& r = nodes[k];
    if (!e.handle_in || !e.handle_out || !r.handle_in || !r.handle_out) continue;
    if (!whole(e.at()) || r.at() != e.at()) continue;
    const double before = turn_at(e);
    if (!(before < 10.0 * deg) || !(turn_at(r) > before + 0.05 * deg)) continue;
    for (bool out_side : {true, false}) {
      // The uncut side kept its whole handle; the cut one did not.
      const Point kept = out_side ? *e.handle_in : *e.handle_out;
      const Point cut = out_side ? *e.handle_out : *e.handle_in;
      if (!whole(kept) || whole(cut) || (out_side ? *r.handle_in : *r.handle_out) != kept) continue;
      const std::size_t f = out_side ? (k + 1) % n : (k + n - 1) % n;  // the cut's far end
      const EditNode& fe = exact[f];
      const EditNode& fr = nodes[f];
      const std::optional<Point> far_exact = out_side ? fe.handle_in : fe.handle_out;
      if (!far_exact) continue;
      // The far end is a corner: its own tangent is not another curve's.
      if (turn_at(fe) < 10.0 * deg && fe.handle_in && fe.handle_out) continue;
      const Point tb_vec = *far_exact - fe.at();
      if (length(tb_vec) < 1e-9) continue;
      const Point tb = tb_vec * (1.0 / length(tb_vec));
      const std::optional<Point> step = whole_step_along(cut - e.at());
      if (!step) continue;
      const double want = length(cut - e.at());
      const Point a = e.at(), b = fr.at();
      const BezierSegment exact_curve = BezierSegment::cubic(a, cut, *far_exact, fe.at());
      auto exact_at = [&](double t) { return point_at(exact_curve, t); };
      std::optional<std::pair<Point, Point>> best;
      double best_off = flat_distance;
      const double k0 = std::max(1.0, std::round(want / length(*step)));
      for (double m : {k0 - 1.0, k0, k0 + 1.0}) {
        if (m < 1.0) continue;
        const Point h = a + *step * m;
        const double l = length(h - a);
        if (l < 0.75 * want || l > 1.25 * want) continue;
        // The far handle by least squares on the cut curve's points, then
        // the whole point about it that keeps nearest the cut curve.
        Point num{0.0, 0.0};
        double den = 0.0;
        for (int i = 1; i < 16; ++i) {
          const double t = i / 16.0, u = 1.0 - t;
          const Point fixed = a * (u * u * u) + h * (3.0 * u * u * t) + b * (t * t * t);
          const double w = 3.0 * u * t * t;
          num = num + (exact_at(t) - fixed) * w;
          den += w * w;
        }
        const Point solved = num * (1.0 / den);
        for (const Point move : {Point{0, 0}, Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}, Point{-1, -1},
                                 Point{1, -1}, Point{-1, 1}, Point{1, 1}}) {
          const Point g = rounded(solved) + move;
          // The far end stays a corner that turns the same way.
          if (dot(g - b, tb) <= 0.0) continue;
          const BezierSegment tried = BezierSegment::cubic(a, h, g, b);
          const double off = curves_apart(tried, exact_curve);
          if (off < best_off) {
            best_off = off;
            best = std::pair{h, g};
          }
        }
      }
      if (!best) continue;
      if (out_side) {
        r.handle_out = best->first;
        nodes[f].handle_in = best->second;
      } else {
        r.handle_in = best->first;
        nodes[f].handle_out = best->second;
      }
      break;
    }
  }
}

}  // namespace

std::vector<Contour> finish_union_contours(const std::vector<OutlinePath>& paths) {
  std::vector<Contour> out;
  for (const OutlinePath& path : paths) {
    for (Contour& c : contours_from_path(path)) out.push_back(std::move(c));
  }
  for (Contour& c : out) {
    std::vector<EditNode> rounded_nodes = contour_to_edit_nodes(c);
    const std::vector<EditNode> exact = rounded_nodes;
    round_nodes_keeping_smooth(rounded_nodes);
    keep_cut_handles_in_line(exact, rounded_nodes);
    std::vector<EditNode> kept;
    for (const EditNode& e : rounded_nodes) {
      if (!kept.empty()) {
        EditNode& l = kept.back();
        const bool close = length(l.at() - e.at()) < near_point;
        const bool l_flat = !l.handle_out || length(*l.handle_out - l.at()) < near_point;
        const bool c_flat = !e.handle_in || length(*e.handle_in - e.at()) < near_point;
        if (close && l_flat && c_flat) {
          l.handle_out = e.handle_out;
          continue;
        }
      }
      kept.push_back(e);
    }
    if (kept.size() > 2) {
      const EditNode& last = kept.back();
      EditNode& first = kept.front();
      if (length(first.at() - last.at()) < near_point && !last.handle_out && !first.handle_in) {
        first.handle_in = last.handle_in;
        kept.pop_back();
      }
    }
    c = edit_nodes_to_contour(kept, true);
    clean_polygon(c, true);
  }
  drop_small_contours(out);
  return out;
}

int straighten_grazed_sides(std::vector<Contour>& contours, double tolerance) {
  // A grazing end is a few units long; a longer stretch off the line is
  // the shape of the ink.
  constexpr double short_stretch = 16.0;
  constexpr int most_segments = 4;
  const double parallel = std::cos(0.5 * 3.14159265358979323846 / 180.0);
  int straightened = 0;
  for (Contour& c : contours) {
    if (!c.closed) continue;
    std::vector<EditNode> nodes = contour_to_edit_nodes(c);
    bool changed = false;
    for (std::size_t guard = nodes.size(); guard-- > 0;) {
      const std::size_t n = nodes.size();
      if (n < 4) break;
      auto straight = [&](std::size_t k) { return !nodes[k % n].handle_out && !nodes[(k + 1) % n].handle_in; };
      std::optional<std::pair<std::size_t, std::size_t>> found;  // the side's first node, how many go
      for (std::size_t i = 0; i < n && !found; ++i) {
        if (!straight(i)) continue;
        const Point a = nodes[i].at(), b = nodes[(i + 1) % n].at();
        const double la = length(b - a);
        if (la < 1e-9) continue;
        const Point u = (b - a) * (1.0 / la);
        for (std::size_t m = 1; m <= static_cast<std::size_t>(most_segments) && m + 4 <= n; ++m) {
          const std::size_t j = i + 1 + m;  // the straight side after the stretch starts at node j
          if (!straight(j)) continue;
          const Point p = nodes[j % n].at(), q = nodes[(j + 1) % n].at();
          const double lq = length(q - p);
          const double stretch = length(p - b);
          if (lq < 1e-9 || stretch > short_stretch || std::min(la, lq) < stretch) continue;
          if (dot(q - p, u) / lq < parallel) continue;
          auto off_line = [&](Point x) { return std::abs(cross(x - a, u)); };
          if (off_line(p) > near_point || off_line(q) > near_point || dot(p - b, u) < 0.0) continue;
          bool near = true;
          for (std::size_t k = i + 1; k < j && near; ++k) {
            const EditNode& s0 = nodes[k % n];
            const EditNode& s1 = nodes[(k + 1) % n];
            const BezierSegment seg =
                straight(k) ? BezierSegment::line(s0.at(), s1.at())
                            : BezierSegment::cubic(s0.at(), s0.handle_out.value_or(s0.at()),
                                                   s1.handle_in.value_or(s1.at()), s1.at());
            for (int t = 0; t <= 16 && near; ++t) near = off_line(point_at(seg, t / 16.0)) <= tolerance;
          }
          if (near) {
            found = std::pair{i, m + 1};
            break;
          }
        }
      }
      if (!found) break;
      // The nodes from the side's end to the next side's start go; the
      // side then runs to the next side's end.
      std::vector<char> gone(n, 0);
      for (std::size_t k = 1; k <= found->second; ++k) gone[(found->first + k) % n] = 1;
      std::vector<EditNode> kept;
      for (std::size_t k = 0; k < n; ++k) {
        if (!gone[k]) kept.push_back(nodes[k]);
      }
      nodes = std::move(kept);
      changed = true;
      ++straightened;
    }
    if (changed) {
      Contour rebuilt = edit_nodes_to_contour(nodes, true);
      update_smooth_flags(rebuilt);
      c.nodes = std::move(rebuilt.nodes);
    }
  }
  return straightened;
}

bool merge_pieces(std::vector<Contour>& contours) {
  OutlinePath a;
  std::vector<Contour> open;
  for (const Contour& c : contours) {
    if (c.closed) {
      append_contour_path(c, a);
    } else {
      open.push_back(c);
    }
  }
  if (a.empty()) return true;
  const auto result = union_paths_robust(a, OutlinePath{}, BoolOp::Union);
  if (!result) return false;
  std::vector<Contour> merged = finish_union_contours(*result);
  for (Contour& c : open) merged.push_back(std::move(c));
  contours = std::move(merged);
  orient_contours(contours);
  return true;
}

}  // namespace tv
