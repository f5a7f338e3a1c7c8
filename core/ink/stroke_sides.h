#pragma once
// The sides of one section of a stroke as a round nib draws them: the spine
// moved along its normals by the radius, each segment's side in as few
// cubics as keep it within the tolerance of the true offset, folds of the
// side left out as the nib's sweep leaves them. Shared by the pieces of the
// plain expansion (ends, loops, discs), not by the rest of the engine.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/geom/bezier.h"
#include "core/geom/point.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/contour_path.h"

namespace tv::expansion {

inline Point perp(Point p) { return {-p.y, p.x}; }
inline Point unit(Point p) { return p * (1.0 / length(p)); }
inline Point pos(const Node& n) { return {n.x, n.y}; }

inline Point incoming(const BezierSegment& s) {
  const auto& p = s.pts;
  Point d = s.kind == SegmentKind::Line ? p[1] - p[0]
            : s.kind == SegmentKind::Quad ? 2.0 * (p[2] - p[1])
                                          : 3.0 * (p[3] - p[2]);
  return length(d) < 1e-6 ? s.end() - s.start() : d;
}

inline Point outgoing(const BezierSegment& s) {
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

inline Cubic as_cubic(const BezierSegment& s) {
  const BezierSegment c = to_cubic(s);
  return {c.pts[0], c.pts[1], c.pts[2], c.pts[3]};
}

inline BezierSegment segment_of(const Cubic& c) { return BezierSegment::cubic(c[0], c[1], c[2], c[3]); }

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

inline const std::vector<Stretch> whole_segment = {Stretch{}};

// The radius along one segment of a section, as the nib's sweep has it:
// the pressure interpolated between the segment's nodes by length along
// it, then the brush's pressure curve applied, so that a curve other than
// the straight one swells along the segment as it does between samples.
struct RadiusLaw {
  double min = 1.0, max = 1.0, gamma = 1.0;  // the brush's width law
  double w0 = 1.0, w1 = 1.0;                 // the pressure at the segment's ends
  bool linear = true;                        // the radius grows evenly in the parameter
  double rs = 0.5, re = 0.5;                 // the radius at the ends
  // The share of the segment's length up to the parameter i/16.
  std::array<double, 17> arc{};
  double at(double t) const;
  // The radius's growth per unit of the parameter.
  double slope(double t) const;
};

// The point where the edge of the nib's sweep touches the disc at `t` on
// the side `sign` (1 left, -1 right): on its normal where the radius is
// even, behind or ahead of it where the radius grows or shrinks.
Point envelope_point(const BezierSegment& spine, double t, const RadiusLaw& law, double sign);

RadiusLaw radius_law(const Brush& brush, std::optional<double> w0, std::optional<double> w1, const BezierSegment& curve,
                     bool line);

// The edge of the union of the discs along a line from a to b whose radius
// follows `law`, on side `sign`: where it leaves the first disc's circle,
// its point halfway along with its direction there, and where it meets the
// last one's. None when one end disc holds the other.
struct StraightEdge {
  Point leave, middle, middle_dir, meet;
};
std::optional<StraightEdge> straight_edge(Point a, Point b, const RadiusLaw& law, double sign);

// The spine of a section as the folds are looked for on it: its segments
// as cubics, with the radii at their ends and the law between them.
struct SectionSpine {
  std::vector<BezierSegment> curves;
  std::vector<double> rs, re;
  std::vector<RadiusLaw> law;
  std::vector<bool> straight;
  std::vector<bool> line;                       // the segment's spine is straight
  bool round_start = false, round_end = false;  // an open section's ends drawn as half discs
  bool whole_units = false;                     // the outline is to be rounded to whole units
};

SectionSpine section_spine(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush,
                           bool whole_units);

// The fewest pieces whose sides all lie within the tolerance, and no fewer
// than the stretches of either side.
int side_count(const SectionSpine& sp, std::size_t s, const std::vector<Stretch>& left,
               const std::vector<Stretch>& right);

// Both sides of a section, with `counts` pieces per segment (absent: each
// segment's own count).
Side build_sides(const Contour& section, const std::vector<ContourSegment>& segs, const Brush& brush,
                 const int* counts, bool whole_units);

}  // namespace tv::expansion
