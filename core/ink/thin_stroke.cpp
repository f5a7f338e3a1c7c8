#include "core/ink/thin_stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double pi = std::numbers::pi;
// A side follows a piece of the spine by moving the piece's control points
// together, which holds it at the half width only while the piece turns
// little: curves are halved until each piece turns by at most this.
constexpr double piece_turn = 60.0 * pi / 180.0;
constexpr int deepest_split = 6;

Point rounded(Point p) { return {std::round(p.x), std::round(p.y)}; }

// One piece of the spine: a line or a cubic, and the half widths at its ends.
struct Piece {
  BezierSegment curve;
  double h0 = 0.5;
  double h1 = 0.5;
};

void add_turning(const BezierSegment& c, double h0, double h1, int depth, std::vector<Piece>& out) {
  const Point dm = derivative_at(c, 0.5);
  const double turn = angle_between(start_tangent(c), dm) + angle_between(dm, end_tangent(c));
  if (turn <= piece_turn || depth >= deepest_split) {
    out.push_back({c, h0, h1});
    return;
  }
  const std::array<BezierSegment, 2> halves = split(c, 0.5);
  const double hm = 0.5 * (h0 + h1);
  add_turning(halves[0], h0, hm, depth + 1, out);
  add_turning(halves[1], hm, h1, depth + 1, out);
}

bool has_length(const BezierSegment& s) {
  for (std::size_t k = 1; k <= s.order(); ++k) {
    if (length(s.pts[k] - s.start()) > 1e-9) return true;
  }
  return false;
}

// The pieces with every run of lines that keeps within a twentieth of a
// unit of its chord made one line: a tablet's stroke of thousands of nodes
// a fraction of a unit apart would otherwise give a side node for each.
std::vector<Piece> straightened(const std::vector<Piece>& pieces) {
  constexpr double tolerance = 0.05;
  std::vector<Piece> out;
  std::size_t i = 0;
  while (i < pieces.size()) {
    if (pieces[i].curve.kind != SegmentKind::Line) {
      out.push_back(pieces[i++]);
      continue;
    }
    std::vector<Point> pts{pieces[i].curve.start()};
    std::vector<double> hs{pieces[i].h0};
    for (; i < pieces.size() && pieces[i].curve.kind == SegmentKind::Line; ++i) {
      pts.push_back(pieces[i].curve.end());
      hs.push_back(pieces[i].h1);
    }
    // Douglas–Peucker on the indices, without recursion.
    std::vector<char> kept(pts.size(), 0);
    kept.front() = kept.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, pts.size() - 1}};
    while (!todo.empty()) {
      const auto [a, b] = todo.back();
      todo.pop_back();
      double farthest = tolerance;
      std::size_t at = a;
      for (std::size_t k = a + 1; k < b; ++k) {
        const double d = length(pts[k] - nearest_on_edge(pts[k], pts[a], pts[b]));
        if (d > farthest) {
          farthest = d;
          at = k;
        }
      }
      if (at == a) continue;
      kept[at] = 1;
      todo.push_back({a, at});
      todo.push_back({at, b});
    }
    std::size_t from = 0;
    for (std::size_t k = 1; k < pts.size(); ++k) {
      if (!kept[k]) continue;
      out.push_back({BezierSegment::line(pts[from], pts[k]), hs[from], hs[k]});
      from = k;
    }
  }
  return out;
}

// A cut at a stroke end, as the nib pieces cut it: the line through the end
// node at the cut angle, and its normal pointing out of the stroke.
struct Cut {
  Point at;
  Point outward;
};

// `u` points out of the stroke at that end.
std::optional<Cut> end_cut(const Node& e, Point u) {
  if (!e.cap || !(length(u) > 0.5)) return std::nullopt;
  const double theta = *e.cap * pi / 180.0;
  const double s = std::sin(theta), c = std::cos(theta);
  const Point outward = s * u.x > c * u.y ? Point{s, -c} : Point{-s, c};
  // A cut nearly along the stroke is no cut, as for the nib pieces.
  if (dot(outward, u) < 0.17) return std::nullopt;
  return Cut{{e.x, e.y}, outward};
}

struct Sides {
  Point left;
  Point right;
  double width = 0.0;  // across the spine
  double miss = 0.0;   // how far the pair lies from where it should
};

// Pairs of whole points beside the spine point p (heading u) for the left
// and the right side, `hl` and `hr` away, the best first, at most `keep`:
// each near its own side, near p along the spine (`along` says how much
// that counts: most at an end, whose sides it lengthens or shortens; there
// they reach `reach_along` past p) or at a cut end on the cut line, and
// their distance across the spine near the full width.
std::vector<Sides> whole_sides(Point p, Point u, double hl, double hr, double along, double reach_along,
                               const std::optional<Cut>& cut, std::size_t keep) {
  const Point n{-u.y, u.x};
  struct Candidate {
    Point q;
    double across;
    double miss;
  };
  auto candidates = [&](double h) {
    const Point exact = p + n * h;
    std::vector<Candidate> out;
    const double x0 = std::floor(exact.x) - 1.0, y0 = std::floor(exact.y) - 1.0;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const Point q{x0 + i, y0 + j};
        const double across = dot(q - p, n);
        const double off = cut ? std::abs(dot(q - cut->at, cut->outward)) : along * std::abs(dot(q - p, u) - reach_along);
        out.push_back({q, across, std::abs(across - h) + off});
      }
    }
    return out;
  };
  const std::vector<Candidate> lefts = candidates(hl), rights = candidates(-hr);
  const double width = hl + hr;
  std::vector<Sides> out;
  for (const Candidate& l : lefts) {
    for (const Candidate& r : rights) {
      const double w = l.across - r.across;
      if (!(w > 0.4 * width)) continue;
      out.push_back({l.q, r.q, w, l.miss + r.miss + 0.5 * std::abs(w - width)});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Sides& a, const Sides& b) { return a.miss < b.miss; });
  if (out.size() > keep) out.resize(keep);
  if (out.empty()) out.push_back({rounded(p + n * hl), rounded(p - n * hr), width, 0.0});
  return out;
}

// The outline of one run of pieces that meet without corners.
// `joined_start`, `joined_end`: that end meets the next run at a corner of
// the spine, where the nib's disc rounds the corner's outside: the run
// reaches past it by the half width, so that the two runs cover it.
Contour run_outline(const std::vector<Piece>& run, const std::optional<Cut>& start_cut,
                    const std::optional<Cut>& end_cut, bool joined_start, bool joined_end) {
  const std::size_t m = run.size();
  std::vector<Point> at(m + 1);
  std::vector<double> widths(m + 1);
  std::vector<std::vector<Sides>> choices(m + 1);
  for (std::size_t k = 0; k <= m; ++k) {
    const Point p = k < m ? run[k].curve.start() : run[m - 1].curve.end();
    const double h = k < m ? run[k].h0 : run[m - 1].h1;
    Point u;
    double reach = 1.0;  // the sides meet at a joint on its bisector, a little farther out
    if (k == 0) {
      u = start_tangent(run[0].curve);
    } else if (k == m) {
      u = end_tangent(run[m - 1].curve);
    } else {
      const Point a = end_tangent(run[k - 1].curve), b = start_tangent(run[k].curve);
      u = unit_or_zero(a + b);
      if (!(length(u) > 0.5)) u = b;
      reach = 1.0 / std::max(std::cos(0.5 * angle_between(a, b)), 0.5);
    }
    const std::optional<Cut>& cut = k == 0 ? start_cut : k == m ? end_cut : std::nullopt;
    at[k] = p;
    widths[k] = 2.0 * h;
    // Along the spine a pair may slide where the band goes on: only its
    // ends show where its sides stop. A flat end reaches past the end node
    // as far as gives it the area of the nib's half disc.
    const bool end = k == 0 || k == m;
    const double reach_past = (k == 0 ? joined_start : joined_end) ? h : 0.25 * pi * h;
    const double past = k == 0 ? -reach_past : k == m ? reach_past : 0.0;
    choices[k] = whole_sides(p, u, h * reach, h * reach, end ? 1.0 : 0.1, past, cut, 24);
  }
  // Whole units give a band of one unit only a few widths at a given angle
  // (at 45° a multiple of 0.707): the pairs are chosen together along the
  // run so that each piece's mean width, weighed by its length, comes
  // nearest the nib's. At 45° the band then widens from 0.7 to 1.4 rather
  // than keep 0.7 all along.
  double total = 0.0;
  for (const Piece& piece : run) total += length(piece.curve.end() - piece.curve.start());
  const double mean_piece = std::max(total / static_cast<double>(m), 1e-9);
  std::vector<std::vector<double>> cost(m + 1);
  std::vector<std::vector<std::size_t>> from(m + 1);
  cost[0].resize(choices[0].size());
  for (std::size_t i = 0; i < choices[0].size(); ++i) cost[0][i] = choices[0][i].miss;
  for (std::size_t k = 1; k <= m; ++k) {
    const double share = length(run[k - 1].curve.end() - run[k - 1].curve.start()) / mean_piece;
    const double want = 0.5 * (widths[k - 1] + widths[k]);
    cost[k].assign(choices[k].size(), std::numeric_limits<double>::infinity());
    from[k].assign(choices[k].size(), 0);
    for (std::size_t j = 0; j < choices[k].size(); ++j) {
      for (std::size_t i = 0; i < choices[k - 1].size(); ++i) {
        const double mean = 0.5 * (choices[k - 1][i].width + choices[k][j].width);
        const double c = cost[k - 1][i] + choices[k][j].miss + 6.0 * share * std::abs(mean - want);
        if (c < cost[k][j] - 1e-12) {
          cost[k][j] = c;
          from[k][j] = i;
        }
      }
    }
  }
  std::vector<Sides> sides(m + 1);
  std::size_t pick = static_cast<std::size_t>(std::min_element(cost[m].begin(), cost[m].end()) - cost[m].begin());
  for (std::size_t k = m + 1; k-- > 0;) {
    sides[k] = choices[k][pick];
    if (k > 0) pick = from[k][pick];
  }
  // A control point moves with its node: the side is the piece itself,
  // moved by its ends' offsets.
  auto moved = [&](Point control, std::size_t k, Point side) { return rounded(control + (side - at[k])); };
  std::vector<EditNode> nodes;
  auto add = [&](Point p, std::optional<Point> in, std::optional<Point> out) {
    if (!nodes.empty() && nodes.back().at() == p) {
      nodes.back().handle_out = out;
      return;
    }
    EditNode e;
    e.x = p.x;
    e.y = p.y;
    e.handle_in = in;
    e.handle_out = out;
    nodes.push_back(e);
  };
  // The right side forward, then the left side back: counter-clockwise.
  for (std::size_t k = 0; k <= m; ++k) {
    const Point r = sides[k].right;
    std::optional<Point> in, out;
    if (k > 0 && run[k - 1].curve.kind == SegmentKind::Cubic) in = moved(run[k - 1].curve.pts[2], k, r);
    if (k < m && run[k].curve.kind == SegmentKind::Cubic) out = moved(run[k].curve.pts[1], k, r);
    add(r, in, out);
  }
  for (std::size_t k = m + 1; k-- > 0;) {
    const Point l = sides[k].left;
    std::optional<Point> in, out;
    if (k < m && run[k].curve.kind == SegmentKind::Cubic) in = moved(run[k].curve.pts[1], k, l);
    if (k > 0 && run[k - 1].curve.kind == SegmentKind::Cubic) out = moved(run[k - 1].curve.pts[2], k, l);
    add(l, in, out);
  }
  if (nodes.size() >= 2 && nodes.front().at() == nodes.back().at()) {
    nodes.front().handle_in = nodes.back().handle_in;
    nodes.pop_back();
  }
  return edit_nodes_to_contour(nodes, true);
}

// A nib set down without moving, on whole units: a lens across a unit
// square (on-curve nodes at two opposite corners, handles at the other two,
// 0.9 square units) or, for a nib wider than about 1.2, a diamond of radius
// 1 (2 square units), whichever area comes nearer the disc's.
Contour dot_outline(Point c, double h) {
  const double disc = pi * h * h;
  auto node = [](Point p, std::optional<Point> in, std::optional<Point> out) {
    EditNode e;
    e.x = p.x;
    e.y = p.y;
    e.handle_in = in;
    e.handle_out = out;
    return e;
  };
  std::vector<EditNode> nodes;
  if (std::abs(std::log(0.9 / disc)) <= std::abs(std::log(2.0 / disc))) {
    const Point o{std::round(c.x - 0.5), std::round(c.y - 0.5)};
    const Point a = o + Point{1.0, 0.0}, b = o + Point{1.0, 1.0}, d = o + Point{0.0, 1.0};
    nodes = {node(o, d, a), node(b, a, d)};
  } else {
    const Point o = rounded(c);
    for (const Point p : {o + Point{1.0, 0.0}, o + Point{0.0, 1.0}, o - Point{1.0, 0.0}, o - Point{0.0, 1.0}}) {
      nodes.push_back(node(p, std::nullopt, std::nullopt));
    }
  }
  return edit_nodes_to_contour(nodes, true);
}

double area_of(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return path_signed_area(p);
}

}  // namespace

bool is_thin_brush(const Brush& brush) {
  return brush.nib == Nib::Round && std::fmax(brush.min, brush.max) <= thin_nib_width;
}

std::vector<Contour> thin_stroke_outline(const Contour& given, const Brush& given_brush) {
  std::vector<Contour> out;
  if (!stroke_is_inkable(given)) return out;
  const Contour stroke = bounded_stroke(given);
  const Brush brush = bounded_brush(given_brush);
  const std::vector<ContourSegment> segs = contour_segments(stroke);
  auto half = [&](std::size_t i) { return stroke_radius(brush, stroke.nodes[i].w); };
  // The spine in pieces, and where it turns too sharply for one side to
  // follow it: there it is drawn as two runs that overlap.
  std::vector<std::vector<Piece>> runs;
  double spine_length = 0.0;
  std::vector<Piece> pieces;
  for (const ContourSegment& seg : segs) {
    if (!has_length(seg.curve)) continue;
    if (seg.curve.kind == SegmentKind::Line) {
      pieces.push_back({seg.curve, half(seg.start), half(seg.end)});
    } else {
      add_turning(to_cubic(seg.curve), half(seg.start), half(seg.end), 0, pieces);
    }
  }
  for (const Piece& p : straightened(pieces)) {
    spine_length += length(p.curve.end() - p.curve.start());
    const bool joins =
        !runs.empty() && dot(end_tangent(runs.back().back().curve), start_tangent(p.curve)) >= cos_25_degrees;
    if (!joins) runs.emplace_back();
    runs.back().push_back(p);
  }
  const std::vector<std::size_t> on = on_curve_indices(stroke);
  if (on.empty()) return out;
  const Node& start = stroke.nodes[on.front()];
  const Point first{start.x, start.y};
  const double h = stroke_radius(brush, start.w);
  // Shorter than the nib is wide, the band would have no length on whole
  // units: the nib's dot halfway along stands for it.
  if (runs.empty() || spine_length < 2.0 * h) {
    Point c = first;
    if (!runs.empty()) c = lerp(runs.front().front().curve.start(), runs.back().back().curve.end(), 0.5);
    out.push_back(dot_outline(c, h));
    orient_contours(out);
    return out;
  }
  const std::optional<Cut> start_cut =
      end_cut(stroke.nodes[on.front()], -1.0 * start_tangent(runs.front().front().curve));
  const std::optional<Cut> finish_cut = end_cut(stroke.nodes[on.back()], end_tangent(runs.back().back().curve));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Contour c = run_outline(runs[i], i == 0 ? start_cut : std::nullopt,
                            i + 1 == runs.size() ? finish_cut : std::nullopt, i > 0, i + 1 < runs.size());
    if (std::abs(area_of(c)) > 0.5) out.push_back(std::move(c));
  }
  if (out.empty()) {
    out.push_back(dot_outline(first, h));
  }
  // Runs that overlap, and a spine that crosses itself, become one outline.
  if (!merge_pieces(out)) orient_contours(out);
  return out;
}

}  // namespace tv
