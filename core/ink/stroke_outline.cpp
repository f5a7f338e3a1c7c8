#include "core/ink/stroke_outline.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/bezier.h"
#include "core/geom/traced_flatten.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double scale = clipper_scale;

}  // namespace

OutlinePath stroke_round_pen(const OutlinePath& path, double radius, double tolerance) {
  OutlinePath out;
  // Chords within half the tolerance, arcs of the pen within the other half.
  const TracedFlattening flat = flatten_traced(path, tolerance * 0.5);
  ClipperLib::ClipperOffset offset(2.0, tolerance * 0.5 * scale);
  for (const TracedRing& ring : flat.rings) {
    ClipperLib::Path poly;
    for (const TracedPoint& p : ring.points) {
      if (!clipper_accepts(p.p)) return OutlinePath{};
      const ClipperLib::IntPoint ip{std::llround(p.p.x * scale), std::llround(p.p.y * scale)};
      if (poly.empty() || poly.back() != ip) poly.push_back(ip);
    }
    if (poly.empty()) continue;
    if (poly.size() == 1) poly.push_back(poly[0]);  // a dot still leaves a round mark
    offset.AddPath(poly, ClipperLib::jtRound,
                   ring.closed && poly.size() > 2 ? ClipperLib::etClosedLine : ClipperLib::etOpenRound);
  }
  ClipperLib::Paths band;
  try {
    offset.Execute(band, radius * scale);
  } catch (...) {  // Clipper throws on geometry it cannot handle
    return OutlinePath{};
  }
  for (const ClipperLib::Path& poly : band) {
    if (poly.size() < 3) continue;
    out.move_to({static_cast<double>(poly[0].X) / scale, static_cast<double>(poly[0].Y) / scale});
    for (std::size_t i = 1; i < poly.size(); ++i) {
      out.line_to({static_cast<double>(poly[i].X) / scale, static_cast<double>(poly[i].Y) / scale});
    }
    out.close();
  }
  return out;
}

namespace {

// The exact boolean result of growing or shrinking the closed region of the
// contours by r, before any fit or rounding; none when a union failed.
std::optional<std::vector<OutlinePath>> outline_exact(const std::vector<Contour>& contours, OutlineMode mode,
                                                      double r) {
  OutlinePath bands;
  OutlinePath region;
  for (const Contour& c : contours) {
    OutlinePath p;
    append_contour_path(c, p);
    const OutlinePath band = stroke_round_pen(p, r, 0.1);
    bands.elements.insert(bands.elements.end(), band.elements.begin(), band.elements.end());
    if (c.closed) region.elements.insert(region.elements.end(), p.elements.begin(), p.elements.end());
  }
  const auto united = union_paths_robust(bands, OutlinePath{}, BoolOp::Union);
  if (!united) return std::nullopt;
  OutlinePath cover;
  for (const OutlinePath& p : *united) cover.elements.insert(cover.elements.end(), p.elements.begin(), p.elements.end());
  return union_paths_robust(region, cover, mode == OutlineMode::Grow ? BoolOp::Union : BoolOp::Difference);
}

std::vector<Contour> closed_contours(const std::vector<OutlinePath>& paths) {
  std::vector<Contour> out;
  for (const OutlinePath& p : paths) {
    for (Contour& c : contours_from_path(p)) {
      c.closed = true;
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The bands are polygons: the result is fitted with curves again from the
// exact boundary, before anything is rounded, so that it keeps smooth curves
// with few nodes. The accuracy follows the pen, whose arcs are what is new.
std::vector<Contour> fitted(const std::vector<OutlinePath>& exact, double r) {
  std::vector<Contour> out = fit_outline_curves(closed_contours(exact), std::clamp(0.02 * r, 0.5, 2.0));
  drop_small_contours(out);
  orient_contours(out);
  return out;
}

double pen_radius(double radius) { return std::fmax(std::abs(radius), 0.25); }

}  // namespace

bool stroke_outline(std::vector<Contour>& contours, OutlineMode mode, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  const auto result = outline_exact(contours, mode, r);
  if (!result) return false;
  contours = fitted(*result, r);
  return true;
}

namespace {

// The unit direction a segment leaves its start along (at 0) or arrives at
// its end along (at 1); the chord's when the handle sits on the node.
Point heading(const BezierSegment& s, double at) {
  Point d = derivative_at(s, at);
  if (!(length(d) > 1e-9)) d = s.end() - s.start();
  return d * (1.0 / std::max(length(d), 1e-12));
}
Point leaving(const BezierSegment& s) { return heading(s, 0.0); }
Point arriving(const BezierSegment& s) { return heading(s, 1.0); }

// The arc from a to b leaving along ta and arriving along tb, as one cubic
// whose handles lie on those tangents (so that it meets its neighbours
// without a kink), their length that of a circular arc of the same turn.
BezierSegment fillet(Point a, Point ta, Point b, Point tb) {
  const double chord = length(b - a);
  const double turn = std::acos(std::clamp(dot(ta, tb), -1.0, 1.0));
  double h = chord / 3.0;
  if (turn > 1e-3) {
    const double radius = chord / (2.0 * std::sin(turn / 2.0));
    h = 4.0 / 3.0 * std::tan(turn / 4.0) * radius;
  }
  return BezierSegment::cubic(a, a + ta * h, b - tb * h, b);
}

// The segments of one closed contour of the united result, each marked as
// lying on the outline before the melt or not.
struct MarkedSegment {
  BezierSegment curve;
  bool kept = false;
};

bool on_line(const BezierSegment& s, const std::vector<std::pair<Point, Point>>& lines) {
  constexpr double near = 1e-3;
  for (const auto& line : lines) {
    const Point a = line.first, d = line.second - line.first;
    const double l = length(d);
    if (l < 1e-9) continue;
    auto off = [&](Point p) { return std::abs(cross(p - a, d)) / l; };
    auto along = [&](Point p) { return dot(p - a, d) / (l * l); };
    if (off(s.start()) < near && off(s.end()) < near && along(s.start()) > -1e-6 && along(s.start()) < 1 + 1e-6 &&
        along(s.end()) > -1e-6 && along(s.end()) < 1 + 1e-6) {
      return true;
    }
  }
  return false;
}

// One contour of the union of the outline before the melt with the melted
// one (drawn a hair inside): the old segments kept as they are, each run of
// new edges between them (the fillet of one notch) replaced by an arc that
// leaves and meets the old segments along their own tangents. None when the
// contour has no old segment to hold on to.
// The segment without its last (at_end) or first `cut` units, as far as
// they go along it; unchanged when it is not much longer than that.
BezierSegment trimmed(const BezierSegment& s, double cut, bool at_end) {
  const Point from = at_end ? s.end() : s.start();
  if (cut <= 0.0 || length(s.end() - s.start()) < 2.0 * cut) return s;
  double lo = 0.0, hi = 1.0;  // parameter distance from the trimmed end
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    const Point p = point_at(s, at_end ? 1.0 - mid : mid);
    (length(p - from) < cut ? lo : hi) = mid;
  }
  return at_end ? subsegment(s, 0.0, 1.0 - hi) : subsegment(s, hi, 1.0);
}

std::optional<Contour> filleted(const Contour& c, const std::vector<std::pair<Point, Point>>& old_lines,
                                double slide) {
  std::vector<MarkedSegment> segs;
  for (const ContourSegment& s : contour_segments(c)) {
    if (length(s.curve.end() - s.curve.start()) < 1e-9) continue;
    segs.push_back({s.curve, s.curve.kind != SegmentKind::Line || on_line(s.curve, old_lines)});
  }
  const std::size_t n = segs.size();
  // A scrap of the old outline next to a fillet (a crossing cut it short)
  // has no direction worth keeping once rounded: the fillet takes it in.
  constexpr double scrap = 3.0;
  std::vector<char> was_kept(n);
  for (std::size_t i = 0; i < n; ++i) was_kept[i] = segs[i].kept;
  for (std::size_t i = 0; i < n; ++i) {
    const bool next_to_new = !was_kept[(i + n - 1) % n] || !was_kept[(i + 1) % n];
    if (was_kept[i] && next_to_new && length(segs[i].curve.end() - segs[i].curve.start()) < scrap) segs[i].kept = false;
  }
  // The melted outline meets the old one a little past the true ends of
  // each fillet, as it was drawn a hair inside: the old segments next to a
  // fillet give those units back.
  for (std::size_t i = 0; i < n; ++i) {
    if (!segs[i].kept) continue;
    if (!segs[(i + 1) % n].kept) segs[i].curve = trimmed(segs[i].curve, slide, true);
    if (!segs[(i + n - 1) % n].kept) segs[i].curve = trimmed(segs[i].curve, slide, false);
  }
  std::size_t first = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (segs[i].kept && !segs[(i + n - 1) % n].kept) {
      first = i;
      break;
    }
  }
  if (first == n) {
    if (n > 0 && segs[0].kept) first = 0;  // nothing new on this contour
    else return std::nullopt;
  }
  OutlinePath path;
  path.move_to(segs[first].curve.start());
  for (std::size_t m = 0; m < n;) {
    const MarkedSegment& s = segs[(first + m) % n];
    if (s.kept) {
      const BezierSegment& k = s.curve;
      if (k.kind == SegmentKind::Line) {
        path.line_to(k.end());
      } else {
        const BezierSegment cubic = to_cubic(k);
        path.cubic_to(cubic.pts[1], cubic.pts[2], cubic.end());
      }
      ++m;
      continue;
    }
    std::size_t m2 = m;
    while (m2 < n && !segs[(first + m2) % n].kept) ++m2;
    const BezierSegment& before = segs[(first + m + n - 1) % n].curve;
    const BezierSegment& after = segs[(first + m2) % n].curve;
    const Point a = before.end(), b = after.start();
    const Point ta = arriving(before), tb = leaving(after);
    if (length(b - a) > 1e-6) {
      const BezierSegment f = fillet(a, ta, b, tb);
      if (dot(ta, tb) < -0.87) {
        // A turn past 150°: a node at the tip, as a round end is drawn.
        for (const BezierSegment& half : {subsegment(f, 0.0, 0.5), subsegment(f, 0.5, 1.0)}) {
          path.cubic_to(half.pts[1], half.pts[2], half.end());
        }
      } else {
        path.cubic_to(f.pts[1], f.pts[2], f.end());
      }
    }
    m = m2;
  }
  path.close();
  std::vector<Contour> made = contours_from_path(path);
  if (made.size() != 1) return std::nullopt;
  made[0].closed = true;
  return made[0];
}

}  // namespace

bool melt_outline(std::vector<Contour>& contours, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  // The grown outline is shrunk as it is: fitting or rounding it first
  // would move the straight edges by a unit and bend them where they meet
  // the arcs, and the shrink would carry that into the result.
  const auto grown = outline_exact(contours, OutlineMode::Grow, r);
  if (!grown) return false;
  const auto shrunk = outline_exact(closed_contours(*grown), OutlineMode::Shrink, r);
  if (!shrunk) return false;
  // Away from the notches the melt gives back the outline it started from:
  // that outline is kept, curves and nodes, and only the notches' fillets
  // are new. The melted outline, drawn a hair inside, is united with it.
  constexpr double hair = 0.15;
  const auto inside = outline_exact(closed_contours(*shrunk), OutlineMode::Shrink, hair);
  OutlinePath before;
  std::vector<std::pair<Point, Point>> old_lines;
  for (const Contour& c : contours) {
    if (!c.closed) continue;
    append_contour_path(c, before);
    for (const ContourSegment& s : contour_segments(c)) {
      if (s.curve.kind == SegmentKind::Line) old_lines.emplace_back(s.curve.start(), s.curve.end());
    }
  }
  std::optional<std::vector<OutlinePath>> joined;
  if (inside) {
    OutlinePath fill;
    for (const OutlinePath& p : *inside) {
      fill.elements.insert(fill.elements.end(), p.elements.begin(), p.elements.end());
    }
    joined = union_paths_robust(before, fill, BoolOp::Union);
  }
  std::vector<Contour> out;
  bool all = joined.has_value();
  if (joined) {
    for (const Contour& c : closed_contours(*joined)) {
      // Where a fillet of radius r, drawn a hair wider, crosses the side it
      // touches.
      std::optional<Contour> f = filleted(c, old_lines, std::sqrt((r + hair) * (r + hair) - r * r));
      if (!f) {
        all = false;
        break;
      }
      Contour k = *f;
      round_contour_keeping_smooth(k);
      clean_polygon(k, true);
      out.push_back(std::move(k));
    }
  }
  if (!all) {
    contours = fitted(*shrunk, r);  // no old outline to hold on to: fitted afresh
    return true;
  }
  drop_small_contours(out);
  orient_contours(out);
  contours = std::move(out);
  return true;
}

}  // namespace tv
