#pragma once
// Line, quadratic and cubic Bézier segments and what is measured on them:
// evaluation, derivatives, sub-curves, exact bounds and signed area.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/geom/affine.h"
#include "core/geom/box.h"
#include "core/geom/point.h"

namespace tv {

enum class SegmentKind : std::uint8_t { Line, Quad, Cubic };

// pts[0] is the start and pts[order] the end: a line uses two points, a
// quadratic three (start, control, end), a cubic four.
struct BezierSegment {
  SegmentKind kind = SegmentKind::Line;
  std::array<Point, 4> pts{};

  static BezierSegment line(Point p0, Point p1) { return {SegmentKind::Line, {p0, p1, {}, {}}}; }
  static BezierSegment quad(Point p0, Point p1, Point p2) {
    return {SegmentKind::Quad, {p0, p1, p2, {}}};
  }
  static BezierSegment cubic(Point p0, Point p1, Point p2, Point p3) {
    return {SegmentKind::Cubic, {p0, p1, p2, p3}};
  }

  std::size_t order() const { return static_cast<std::size_t>(kind) + 1; }
  Point start() const { return pts[0]; }
  Point end() const { return pts[order()]; }

  bool operator==(const BezierSegment&) const = default;
};

// The point at parameter t (0 at the start, 1 at the end).
Point point_at(const BezierSegment& s, double t);

// The derivative with respect to t at t.
Point derivative_at(const BezierSegment& s, double t);

// The unit tangent a curve leaves its start along and arrives at its end
// along, given its control points in order: toward the first control point
// that lies farther than `zero` from the start, and from the last such
// point to the end. That is the curve's direction there also where a handle
// sits on its node and the derivative vanishes. The zero vector when every
// point sits on that end.
Point start_tangent(std::span<const Point> controls, double zero = 1e-9);
Point end_tangent(std::span<const Point> controls, double zero = 1e-9);
Point start_tangent(const BezierSegment& s, double zero = 1e-9);
Point end_tangent(const BezierSegment& s, double zero = 1e-9);

// The second derivative with respect to t at t.
Point second_derivative_at(const BezierSegment& s, double t);

// The part of the segment between t0 and t1, as a segment of the same kind;
// t1 below t0 gives it reversed.
BezierSegment subsegment(const BezierSegment& s, double t0, double t1);

// The two halves at t.
std::array<BezierSegment, 2> split(const BezierSegment& s, double t);

// The same segment with every point mapped by `m`.
BezierSegment transform(const BezierSegment& s, const Affine& m);

// The parameters strictly inside (0, 1) where x or y has a turning point,
// ascending.
std::vector<double> extrema_params(const BezierSegment& s);

// The smallest box holding the curve (not its control points).
Box segment_bounds(const BezierSegment& s);

// Green's-formula contribution ½∫(x dy − y dx) of the segment: summed over a
// closed outline it is the enclosed area, positive counter-clockwise with y up.
double signed_area(const BezierSegment& s);

// Degree elevation: the cubic that draws the same quadratic (or line).
BezierSegment to_cubic(const BezierSegment& s);

}  // namespace tv
