#include "core/ink/stroke_expansion.h"

#include <algorithm>
#include <cmath>

#include "core/geom/bezier.h"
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
};

Cubic as_cubic(const BezierSegment& s) {
  const BezierSegment c = to_cubic(s);
  return {c.pts[0], c.pts[1], c.pts[2], c.pts[3]};
}

Side build_sides(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush) {
  Side out;
  Point running{0, 1};
  for (const ContourSegment& seg : segs) {
    const double rs = stroke_radius(brush, section.nodes[seg.start].w);
    const double re = stroke_radius(brush, section.nodes[seg.end].w);
    const bool line = seg.curve.kind == SegmentKind::Line;
    BezierSegment whole = seg.curve;
    if (line) {
      const Point a = whole.pts[0], b = whole.pts[1];
      whole = BezierSegment::cubic(a, lerp(a, b, 1.0 / 3.0), lerp(a, b, 2.0 / 3.0), b);
    } else {
      whole = to_cubic(whole);
    }
    const int n = line ? 1 : 3;
    for (int i = 0; i < n; ++i) {
      const double t0 = static_cast<double>(i) / n, t1 = static_cast<double>(i + 1) / n;
      const Cubic c = n == 1 ? as_cubic(whole) : as_cubic(subsegment(whole, t0, t1));
      const Point ds = 3.0 * (c[1] - c[0]);
      const Point de = 3.0 * (c[3] - c[2]);
      const Point n0 = length(ds) < 1e-6 ? running : perp(ds) * (1.0 / length(ds));
      const Point n1 = length(de) < 1e-6 ? n0 : perp(de) * (1.0 / length(de));
      running = n1;
      const double r0 = rs + (re - rs) * t0;
      const double r1 = rs + (re - rs) * t1;
      out.left.push_back({c[0] + r0 * n0, c[1] + r0 * n0, c[2] + r1 * n1, c[3] + r1 * n1});
      out.right.push_back({c[0] - r0 * n0, c[1] - r0 * n0, c[2] - r1 * n1, c[3] - r1 * n1});
      out.straight.push_back(line);
    }
  }
  return out;
}

void round_cap(OutlinePath& path, Point p, Point u, Point a, Point b, double r) {
  const double k = 0.5523 * r;
  const Point tip = p + r * u;
  path.cubic_to(a + k * u, tip + (a - p) * (k / r), tip);
  path.cubic_to(tip + (b - p) * (k / r), b + k * u, b);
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

OutlinePath open_section_path(const Contour& section, const std::vector<ContourSegment>& segs, Side& sides,
                              const Brush& brush) {
  const Node& end_node = section.nodes[segs.back().end];
  const Node& start_node = section.nodes[segs.front().start];
  const Point l = sides.left.back()[3], r = sides.right.back()[3];
  const Point l0 = sides.left.front()[0], r0 = sides.right.front()[0];
  const Point e = pos(end_node), s = pos(start_node);
  const Point ue = unit(perp(r - l));
  const Point d = r0 - l0;
  const Point us = unit(Point{d.y, -d.x});

  std::optional<std::array<Point, 2>> end_cut, start_cut;
  if (const auto m = cut_normal(end_node, ue)) {
    end_cut = std::array<Point, 2>{clip_cubic_to_half_plane(sides.left.back(), true, e, *m, ue),
                                   clip_cubic_to_half_plane(sides.right.back(), true, e, *m, ue)};
  }
  if (const auto m = cut_normal(start_node, us)) {
    start_cut = std::array<Point, 2>{clip_cubic_to_half_plane(sides.left.front(), false, s, *m, us),
                                     clip_cubic_to_half_plane(sides.right.front(), false, s, *m, us)};
  }

  OutlinePath path;
  path.move_to(sides.left.front()[0]);
  for (std::size_t i = 0; i < sides.left.size(); ++i) {
    const Cubic& c = sides.left[i];
    if (sides.straight[i]) {
      path.line_to(c[3]);
    } else {
      path.cubic_to(c[1], c[2], c[3]);
    }
  }
  if (end_cut) {
    path.line_to((*end_cut)[0]);
    path.line_to((*end_cut)[1]);
    path.line_to(sides.right.back()[3]);
  } else {
    round_cap(path, e, ue, l, r, stroke_radius(brush, end_node.w));
  }
  for (std::size_t i = sides.right.size(); i-- > 0;) {
    const Cubic& c = sides.right[i];
    if (sides.straight[i]) {
      path.line_to(c[0]);
    } else {
      path.cubic_to(c[2], c[1], c[0]);
    }
  }
  if (start_cut) {
    path.line_to((*start_cut)[1]);
    path.line_to((*start_cut)[0]);
    path.line_to(sides.left.front()[0]);
  } else {
    round_cap(path, s, us, r0, l0, stroke_radius(brush, start_node.w));
  }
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

bool is_loop(const Contour& section) {
  const Node* last = nullptr;
  for (const Node& n : section.nodes) {
    if (n.kind != NodeKind::Off) last = &n;
  }
  return last && !section.nodes.empty() && length(pos(section.nodes.front()) - pos(*last)) < 2.0;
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
    const Point b = outgoing(segs[i + 1].curve);
    const double la = length(a), lb = length(b);
    if (la < 1e-9 || lb < 1e-9) continue;
    const double cosine = std::clamp(dot(a, b) / (la * lb), -1.0, 1.0);
    if (cosine < cos_25_degrees) out.push_back(segs[i].end);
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

Layer expand_strokes(const Layer& layer, const std::optional<std::vector<CornerList>>& corners) {
  if (!layer.ink) return clone_layer(layer);
  Layer out = clone_layer(layer);
  out.ink.reset();
  out.contours.clear();
  std::vector<const Contour*> strokes;
  for (const Contour& c : layer.contours) {
    if (c.closed) {
      Contour k = c;
      k.ink.reset();
      out.contours.push_back(std::move(k));
    } else {
      strokes.push_back(&c);
    }
  }
  const bool shared = corners && corners->size() == strokes.size();
  const Brush layer_brush = bounded_brush(*layer.ink);
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // A stroke beyond any glyph, or with a point that is not a number, is
    // no drawing: it gives nothing rather than an outline without end.
    if (!stroke_is_inkable(*strokes[i])) continue;
    const Contour stroke = bounded_stroke(*strokes[i]);
    const CornerList own = shared ? CornerList{} : find_stroke_corners(stroke);
    for (const Contour& section : split_stroke_at_corners(stroke, shared ? (*corners)[i] : own)) {
      const std::vector<ContourSegment> segs = contour_segments(section);
      if (segs.empty()) continue;
      const Brush brush = section.ink ? bounded_brush(*section.ink) : layer_brush;
      Side sides = build_sides(section, segs, brush);
      const bool loop = is_loop(section);
      OutlinePath path;
      if (loop) {
        ring(path, sides.left, sides.straight);
        ring(path, sides.right, sides.straight);
      } else {
        path = open_section_path(section, segs, sides, brush);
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

}  // namespace tv
