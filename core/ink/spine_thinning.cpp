#include "core/ink/spine_thinning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "core/geom/bezier.h"
#include "core/ink/ink_bounds.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/stroke_expansion.h"
#include "core/model/contour.h"

namespace tv {
namespace {

// Runs of fewer lines are left as drawn.
constexpr std::size_t fewest_lines = 4;
// How far along a run the direction at a node is read, in units: far enough
// that a tracing's jitter does not turn it, near enough to follow the curve.
constexpr double tangent_reach = 3.0;
constexpr int most_depth = 24;
// Scatter of the nodes about their curve (its deviation, in units) below
// which the thinning keeps its own tolerance.
constexpr double jitter_followed = 0.2;
// Past it, the spine may stray by this many deviations, at most this share
// of the narrowest nib's width, judged on the mean offset of a node and of
// this many neighbours either side.
constexpr double jitter_reach = 2.5;
constexpr double jitter_bound = 0.25;
constexpr int jitter_neighbours = 4;
// A corner of a scattered stroke is read between chords this many
// deviations long, and only a sharp one: a gentler turn is no longer told
// from the scatter.
constexpr double corner_reach = 20.0;
constexpr double cos_60_degrees = 0.5;
// The direction of a scattered run is read over this many deviations, so
// that it turns by a degree or so with the scatter.
constexpr double direction_reach = 40.0;

Point at(const Node& n) { return {n.x, n.y}; }

// One cubic of a run in every layer, or the run's lines as they stand.
struct Piece {
  std::size_t from = 0, to = 0;
  bool lines = false;
  std::vector<Point> h1, h2;  // per layer
};

// One stroke in every layer, with the brush it is drawn with there.
class RunFitter {
 public:
  RunFitter(std::vector<const Contour*> strokes, std::vector<Brush> brushes, double jitter)
      : strokes_(std::move(strokes)), brushes_(std::move(brushes)) {
    // The outline of a stroke is fitted within a share of its nib's
    // accuracy: its spine may stray a quarter of it (¾ unit at most: more
    // leaves cubics so long that rounding their sides kinks them), so
    // that a tablet's jitter is smoothed away, not followed. The narrowest
    // master sets it for all.
    tolerance_ = 0.75;
    double narrowest = max_nib_width;
    for (const Brush& b : brushes_) {
      const double step = std::clamp(std::max(b.min, b.max) / 3.0, 5.0, 50.0);
      const double accuracy = silhouette_accuracy(step, std::max(std::min(b.min, b.max), 1.0));
      if (accuracy > 0.0) tolerance_ = std::min(tolerance_, accuracy / 4.0);
      narrowest = std::min(narrowest, std::max(std::min(b.min, b.max), 1.0));
    }
    tolerance_ = std::max(tolerance_, spine_thinning_tolerance);
    // Scatter wider than that (a tablet at a small zoom) would be followed
    // node by node: the spine may then stray by the scatter's own reach,
    // judged on the nodes' mean offset over a few neighbours so that single
    // nodes far out do not split the curve, and never by more than a share
    // of the nib, whose sides it moves.
    if (jitter > jitter_followed) {
      averaged_ = jitter_neighbours;
      tolerance_ = std::max(tolerance_, std::min(jitter_reach * jitter, jitter_bound * narrowest));
      corner_reach_ = corner_reach * jitter;
      direction_reach_ = direction_reach * jitter;
    }
  }

  std::size_t layers() const { return strokes_.size(); }
  Point pos(std::size_t m, std::size_t k) const { return at(strokes_[m]->nodes[k]); }

  // Whether the disc of one end of line k holds the other's in some layer:
  // pressure changing faster than the line is long is a designer's jump,
  // not a sample of a drawn curve.
  bool steep(std::size_t k) const {
    for (std::size_t m = 0; m < layers(); ++m) {
      if (std::abs(radius(m, k + 1) - radius(m, k)) >= length(pos(m, k + 1) - pos(m, k))) return true;
    }
    return false;
  }

  // The cubics from node a to node b, a run of lines without a corner.
  void fit_run(std::size_t a, std::size_t b, std::vector<Piece>& out) const {
    std::vector<Point> t0, t1;
    for (std::size_t m = 0; m < layers(); ++m) {
      t0.push_back(direction(m, a, a, b, 1));
      t1.push_back(direction(m, b, a, b, -1));
    }
    fit(a, b, t0, t1, a, b, 0, out);
  }

 private:
  double radius(std::size_t m, std::size_t k) const {
    return stroke_radius(brushes_[m], strokes_[m]->nodes[k].w);
  }

  // The unit direction of the run at node k: ahead of it (side 1), behind
  // it (side -1) or through it (side 0), read within [a, b].
  Point direction(std::size_t m, std::size_t k, std::size_t a, std::size_t b, int side) const {
    const Point here = pos(m, k);
    // A parabola through the node fitted by least squares to the nodes
    // within reach (by length along the run): jitter averages out, and the
    // curve's own bend does not tilt the direction as a chord would.
    const double window = std::max({tangent_reach, 12.0 * tolerance_, direction_reach_});
    double s2 = 0, s3 = 0, s4 = 0;
    Point sd{0, 0}, s2d{0, 0};
    int used = 0;
    for (int step : {1, -1}) {
      if ((side > 0 && step < 0) || (side < 0 && step > 0)) continue;
      double run = 0.0;
      for (std::size_t j = k; step > 0 ? j < b : j > a;) {
        const std::size_t i = step > 0 ? j + 1 : j - 1;
        run += length(pos(m, i) - pos(m, j));
        if (run > window) break;
        const double t = step > 0 ? run : -run;
        const Point d = pos(m, i) - here;
        s2 += t * t;
        s3 += t * t * t;
        s4 += t * t * t * t;
        sd = sd + d * t;
        s2d = s2d + d * (t * t);
        ++used;
        j = i;
      }
    }
    const double det = s2 * s4 - s3 * s3;
    if (used >= 3 && det > 1e-12 * s4 * s4) {
      const Point tangent = (sd * s4 - s2d * s3) * (1.0 / det);
      if (length(tangent) > 1e-9) return unit_or_zero(tangent);
    }
    auto reach = [&](int step) {
      std::size_t j = k;
      while ((step > 0 ? j < b : j > a)) {
        j = step > 0 ? j + 1 : j - 1;
        if (length(pos(m, j) - here) >= tangent_reach) break;
      }
      return pos(m, j);
    };
    if (side > 0) return unit_or_zero(reach(1) - here);
    if (side < 0) return unit_or_zero(here - reach(-1));
    return unit_or_zero(reach(1) - reach(-1));
  }

  // The handles of the cubic from node i to node j of layer m leaving along
  // d0 and arriving along d1, least squares at the parameters `u`.
  std::pair<Point, Point> handles(std::size_t m, std::size_t i, std::size_t j, Point d0, Point d1,
                                  const std::vector<double>& u) const {
    const Point p0 = pos(m, i), p3 = pos(m, j);
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t k = i; k <= j; ++k) {
      const double t = u[k - i], s = 1.0 - t;
      const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
      const Point a1 = d0 * b1, a2 = d1 * (-b2);
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      const Point rest = pos(m, k) - (p0 * (b0 + b1) + p3 * (b2 + b3));
      x0 += dot(a1, rest);
      x1 += dot(a2, rest);
    }
    const double chord = length(p3 - p0);
    const double det = c00 * c11 - c01 * c01;
    double l0 = chord / 3.0, l1 = chord / 3.0;
    if (std::abs(det) > 1e-12) {
      const double s0 = (x0 * c11 - x1 * c01) / det, s1 = (c00 * x1 - c01 * x0) / det;
      if (s0 > 1e-3 * chord && s1 > 1e-3 * chord && s0 < 2.0 * chord && s1 < 2.0 * chord) {
        l0 = s0;
        l1 = s1;
      }
    }
    return {p0 + d0 * l0, p3 - d1 * l1};
  }

  void fit(std::size_t i, std::size_t j, const std::vector<Point>& d0, const std::vector<Point>& d1, std::size_t a,
           std::size_t b, int depth, std::vector<Piece>& out) const {
    // A scattered run is split no finer than its misses are averaged over.
    if (j - i < 3 + 2 * averaged_ || depth >= most_depth) {
      // A node whose width the cubic would lose keeps its lines: its
      // pressure is the designer's, not a tablet's jitter.
      for (std::size_t m = 0; m < layers(); ++m) {
        double total = 0.0;
        for (std::size_t k = i + 1; k <= j; ++k) total += length(pos(m, k) - pos(m, k - 1));
        double run = 0.0;
        const double r0 = radius(m, i), r1 = radius(m, j);
        for (std::size_t k = i + 1; k < j; ++k) {
          run += length(pos(m, k) - pos(m, k - 1));
          const double t = total > 1e-9 ? run / total : 0.5;
          if (std::abs(radius(m, k) - (r0 + (r1 - r0) * t)) > tolerance_) {
            out.push_back({i, j, true, {}, {}});
            return;
          }
        }
      }
      // Too few nodes to judge a fit by: a cubic along the directions at
      // its ends, so that the run stays smooth where jitter would kink it.
      Piece short_piece{i, j, false, {}, {}};
      for (std::size_t m = 0; m < layers(); ++m) {
        const double third = length(pos(m, j) - pos(m, i)) / 3.0;
        short_piece.h1.push_back(pos(m, i) + d0[m] * third);
        short_piece.h2.push_back(pos(m, j) - d1[m] * third);
      }
      out.push_back(std::move(short_piece));
      return;
    }
    Piece piece{i, j, false, {}, {}};
    double worst = 0.0;
    std::size_t worst_at = (i + j) / 2;
    for (std::size_t m = 0; m < layers(); ++m) {
      // Parameters by chord length, then moved once to the nearest point.
      std::vector<double> u(j - i + 1, 0.0);
      for (std::size_t k = i + 1; k <= j; ++k) u[k - i] = u[k - i - 1] + length(pos(m, k) - pos(m, k - 1));
      const double total = u.back();
      if (!(total > 1e-9)) {
        out.push_back({i, j, true, {}, {}});
        return;
      }
      for (double& v : u) v /= total;
      auto [h1, h2] = handles(m, i, j, d0[m], d1[m], u);
      for (int pass = 0; pass < 2; ++pass) {
        const BezierSegment c = BezierSegment::cubic(pos(m, i), h1, h2, pos(m, j));
        for (std::size_t k = i + 1; k < j; ++k) {
          double& t = u[k - i];
          const Point q = point_at(c, t) - pos(m, k);
          const Point d = derivative_at(c, t), dd = second_derivative_at(c, t);
          const double den = dot(d, d) + dot(q, dd);
          if (std::abs(den) > 1e-12) t = std::clamp(t - dot(q, d) / den, 0.0, 1.0);
        }
        std::tie(h1, h2) = handles(m, i, j, d0[m], d1[m], u);
      }
      const BezierSegment c = BezierSegment::cubic(pos(m, i), h1, h2, pos(m, j));
      const double r0 = radius(m, i), r1 = radius(m, j);
      std::vector<Point> miss(j - i + 1, Point{0.0, 0.0});
      for (std::size_t k = i + 1; k < j; ++k) miss[k - i] = point_at(c, u[k - i]) - pos(m, k);
      for (std::size_t k = i + 1; k < j; ++k) {
        const double t = u[k - i];
        // The mean miss of the node and its neighbours within the run.
        const std::size_t lo = std::max(i + 1, k - std::min<std::size_t>(k, averaged_));
        const std::size_t hi = std::min(j - 1, k + averaged_);
        Point mean{0.0, 0.0};
        for (std::size_t q = lo; q <= hi; ++q) mean = mean + miss[q - i];
        mean = mean * (1.0 / static_cast<double>(hi - lo + 1));
        const double off = std::max(length(mean), std::abs(radius(m, k) - (r0 + (r1 - r0) * t)));
        if (off > worst) {
          worst = off;
          worst_at = k;
        }
      }
      piece.h1.push_back(h1);
      piece.h2.push_back(h2);
    }
    if (worst <= tolerance_) {
      out.push_back(std::move(piece));
      return;
    }
    const std::size_t k = std::clamp(worst_at, i + 1 + averaged_, j - 1 - averaged_);
    std::vector<Point> through;
    for (std::size_t m = 0; m < layers(); ++m) through.push_back(direction(m, k, a, b, 0));
    fit(i, k, d0, through, a, b, depth + 1, out);
    fit(k, j, through, d1, a, b, depth + 1, out);
  }

  std::vector<const Contour*> strokes_;
  std::vector<Brush> brushes_;
  double tolerance_ = spine_thinning_tolerance;
  std::size_t averaged_ = 0;  // neighbours either side whose miss is averaged
  double corner_reach_ = 0.0;  // 0: corners between neighbouring lines
  double direction_reach_ = 0.0;

 public:
  double corner_reach_units() const { return corner_reach_; }
};

// How far the nodes of a stroke scatter about its curve, in units (the
// deviation of each node across its chord), the most of any layer: judged
// on the second differences of its dense lines, whose deviation across is
// √6 times the nodes' own, by their median (0.6745 deviations) so that
// real corners do not count.
double measured_jitter(const std::vector<const Contour*>& strokes) {
  double most = 0.0;
  for (const Contour* c : strokes) {
    const std::vector<Node>& n = c->nodes;
    std::vector<double> across;
    for (std::size_t k = 1; k + 1 < n.size(); ++k) {
      if (n[k - 1].kind == NodeKind::Off || n[k].kind != NodeKind::Line || n[k + 1].kind != NodeKind::Line) continue;
      const Point a = at(n[k - 1]), b = at(n[k]), e = at(n[k + 1]);
      if (!(length(b - a) < dense_line_length) || !(length(e - b) < dense_line_length)) continue;
      const Point chord = unit_or_zero(e - a);
      if (length(chord) == 0.0) continue;
      across.push_back(std::abs(cross(a - b * 2.0 + e, chord)));
    }
    if (across.size() < fewest_lines) continue;
    const auto mid = across.begin() + static_cast<std::ptrdiff_t>(across.size() / 2);
    std::nth_element(across.begin(), mid, across.end());
    most = std::max(most, *mid / (0.6745 * std::sqrt(6.0)));
  }
  return most;
}

bool short_line(const RunFitter& f, const std::vector<Node>& nodes, std::size_t k) {
  if (nodes[k].kind == NodeKind::Off || nodes[k + 1].kind != NodeKind::Line) return false;
  for (std::size_t m = 0; m < f.layers(); ++m) {
    if (!(length(f.pos(m, k + 1) - f.pos(m, k)) < dense_line_length)) return false;
  }
  return !f.steep(k);
}

// Whether the lines meeting at node k turn by more than a corner in any layer.
bool corner_at(const RunFitter& f, std::size_t k) {
  for (std::size_t m = 0; m < f.layers(); ++m) {
    const Point a = f.pos(m, k) - f.pos(m, k - 1), b = f.pos(m, k + 1) - f.pos(m, k);
    const double la = length(a), lb = length(b);
    if (la < 1e-9 || lb < 1e-9) continue;
    if (dot(a, b) < cos_25_degrees * la * lb) return true;
  }
  return false;
}

// The corners of a scattered stroke: where the chords `reach` long either
// side of a node turn by more than 60° in some layer, at the node of the
// sharpest such turn within that reach. One flag per node.
std::vector<bool> scattered_corners(const RunFitter& f, std::size_t n, double reach) {
  // The cosine of the sharpest turn at each node over the layers; 1 where
  // the chords do not reach.
  std::vector<double> turn(n, 1.0);
  for (std::size_t m = 0; m < f.layers(); ++m) {
    for (std::size_t k = 1; k + 1 < n; ++k) {
      auto walk = [&](int step) -> std::optional<Point> {
        double run = 0.0;
        for (std::size_t j = k; step > 0 ? j + 1 < n : j > 0;) {
          const std::size_t i = step > 0 ? j + 1 : j - 1;
          run += length(f.pos(m, i) - f.pos(m, j));
          if (run >= reach) return f.pos(m, i);
          j = i;
        }
        return std::nullopt;
      };
      const std::optional<Point> back = walk(-1), ahead = walk(1);
      if (!back || !ahead) continue;
      const Point a = unit_or_zero(f.pos(m, k) - *back), b = unit_or_zero(*ahead - f.pos(m, k));
      turn[k] = std::min(turn[k], dot(a, b));
    }
  }
  std::vector<bool> out(n, false);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (!(turn[k] < cos_60_degrees)) continue;
    // The sharpest within reach, the first of equals.
    bool sharpest = true;
    double run = 0.0;
    for (std::size_t j = k; j > 0 && sharpest && run < reach; --j) {
      run += length(f.pos(0, j) - f.pos(0, j - 1));
      sharpest = !(turn[j - 1] <= turn[k]);
    }
    run = 0.0;
    for (std::size_t j = k; j + 1 < n && sharpest && run < reach; ++j) {
      run += length(f.pos(0, j + 1) - f.pos(0, j));
      sharpest = !(turn[j + 1] < turn[k]);
    }
    out[k] = sharpest;
  }
  return out;
}

// The stroke of every layer with its dense runs thinned, or none when it
// has none.
std::optional<std::vector<Contour>> thin_stroke(const RunFitter& f, const std::vector<const Contour*>& strokes) {
  const std::vector<Node>& nodes = strokes[0]->nodes;
  const std::size_t n = nodes.size();
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::vector<bool> scattered =
      f.corner_reach_units() > 0.0 ? scattered_corners(f, n, f.corner_reach_units()) : std::vector<bool>{};
  auto corner = [&](std::size_t k) { return scattered.empty() ? corner_at(f, k) : scattered[k]; };
  for (std::size_t k = 0; k + 1 < n;) {
    if (!short_line(f, nodes, k)) {
      ++k;
      continue;
    }
    std::size_t e = k + 1;
    while (e + 1 < n && short_line(f, nodes, e) && !corner(e)) ++e;
    if (e - k >= fewest_lines) runs.emplace_back(k, e);
    k = e;
  }
  if (runs.empty()) return std::nullopt;
  std::vector<Piece> pieces;
  for (auto [a, b] : runs) f.fit_run(a, b, pieces);
  std::vector<Contour> out;
  for (std::size_t m = 0; m < strokes.size(); ++m) {
    const Contour& given = *strokes[m];
    Contour c = given;
    c.nodes.clear();
    std::size_t next = 0;  // the first node not yet copied
    for (const Piece& p : pieces) {
      while (next <= p.from) c.nodes.push_back(given.nodes[next++]);
      if (p.lines) {
        while (next <= p.to) c.nodes.push_back(given.nodes[next++]);
        continue;
      }
      Node h;
      h.kind = NodeKind::Off;
      h.x = p.h1[m].x;
      h.y = p.h1[m].y;
      c.nodes.push_back(h);
      h.x = p.h2[m].x;
      h.y = p.h2[m].y;
      c.nodes.push_back(h);
      Node end = given.nodes[p.to];
      end.kind = NodeKind::Curve;
      c.nodes.push_back(end);
      next = p.to + 1;
    }
    while (next < n) c.nodes.push_back(given.nodes[next++]);
    // A node between two cubics of one run leaves along its arrival.
    for (std::size_t k = 1; k + 1 < c.nodes.size(); ++k) {
      if (c.nodes[k].kind == NodeKind::Curve && c.nodes[k + 1].kind == NodeKind::Off &&
          c.nodes[k - 1].kind == NodeKind::Off) {
        c.nodes[k].smooth = true;
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

bool has_dense_strokes(const Layer& layer) {
  if (!layer.ink) return false;
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    std::size_t run = 0;
    for (std::size_t k = 0; k + 1 < c.nodes.size(); ++k) {
      const Node& a = c.nodes[k];
      const Node& b = c.nodes[k + 1];
      const bool dense = a.kind != NodeKind::Off && b.kind == NodeKind::Line &&
                         std::hypot(b.x - a.x, b.y - a.y) < dense_line_length;
      run = dense ? run + 1 : 0;
      if (run >= fewest_lines) return true;
    }
  }
  return false;
}

std::vector<Layer> thin_dense_strokes(const std::vector<const Layer*>& layers) {
  std::vector<Layer> out;
  std::vector<std::size_t> inked;
  for (const Layer* l : layers) {
    if (l->ink) inked.push_back(out.size());
    out.push_back(*l);
  }
  if (inked.empty()) return out;
  // The open contours of each inked layer, by their place among its contours.
  std::vector<std::vector<std::size_t>> open(inked.size());
  for (std::size_t i = 0; i < inked.size(); ++i) {
    const Layer& l = out[inked[i]];
    for (std::size_t c = 0; c < l.contours.size(); ++c) {
      if (!l.contours[c].closed) open[i].push_back(c);
    }
    if (open[i].size() != open[0].size()) return out;
  }
  for (std::size_t s = 0; s < open[0].size(); ++s) {
    std::vector<const Contour*> strokes;
    std::vector<Brush> brushes;
    bool alike = true;
    for (std::size_t i = 0; i < inked.size() && alike; ++i) {
      const Layer& l = *layers[inked[i]];
      const Contour& c = l.contours[open[i][s]];
      strokes.push_back(&c);
      brushes.push_back(bounded_brush(c.ink ? *c.ink : *l.ink));
      const Contour& first = *strokes[0];
      alike = c.nodes.size() == first.nodes.size() && stroke_is_inkable(c);
      for (std::size_t k = 0; alike && k < c.nodes.size(); ++k) alike = c.nodes[k].kind == first.nodes[k].kind;
    }
    if (!alike) continue;
    const RunFitter fitter(strokes, brushes, measured_jitter(strokes));
    std::optional<std::vector<Contour>> thinned = thin_stroke(fitter, strokes);
    if (!thinned) continue;
    for (std::size_t i = 0; i < inked.size(); ++i) out[inked[i]].contours[open[i][s]] = std::move((*thinned)[i]);
  }
  return out;
}

}  // namespace tv
