/*
 * Evaluates, cuts and measures line, quadratic and cubic segments from their control points,
 * picking the closed formula by the segment's kind. The bounding box rests on the extrema, which
 * are the roots of the derivative written out as a polynomial in t. Results are returned as new
 * values and no state is kept between calls. Parameters are not clamped, so a t outside 0 to 1
 * extrapolates the curve.
 */
#include "core/geom/bezier.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

// Roots of a·t² + b·t + c strictly inside (0, 1), computed so that the
// nearly linear case does not lose its root to cancellation.
void unit_roots(double a, double b, double c, std::vector<double>& out) {
  // The ends are excluded because segment_bounds puts both end points in its box itself.
  auto keep = [&out](double t) {
    if (t > 0.0 && t < 1.0) out.push_back(t);
  };
  const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
  if (scale == 0.0 || !std::isfinite(scale)) return;
  // Relative to the largest coefficient, so the test does not depend on the size of the glyph.
  // Quadratic segments come through here too, since their derivative has a = 0.
  if (std::abs(a) <= 1e-12 * scale) {
    if (b != 0.0) keep(-c / b);
    return;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return;
  if (disc == 0.0) {
    keep(-b / (2.0 * a));
    return;
  }
  // Adding the square root with the sign of b never subtracts two near-equal numbers; the other
  // root follows from the product of the roots, c / a. For 8t² - 6t + 1, disc is 4 and q is 4,
  // giving 4 / 8 = 0.5 and 1 / 4 = 0.25.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  keep(q / a);
  if (q != 0.0) keep(c / q);
}

// Coefficients of the derivative of one coordinate, as a·t² + b·t + c.
void derivative_coefficients(const BezierSegment& s, double (*coord)(Point), double& a,
                             double& b, double& c) {
  // All four slots are read whatever the kind, so pts must hold four points even for a line.
  const double p0 = coord(s.pts[0]);
  const double p1 = coord(s.pts[1]);
  const double p2 = coord(s.pts[2]);
  const double p3 = coord(s.pts[3]);
  switch (s.kind) {
    case SegmentKind::Line:
      // Not the line's real derivative, which is constant: zeros make unit_roots report nothing,
      // as a line has no extremum between its ends.
      a = b = c = 0.0;
      return;
    case SegmentKind::Quad:
      a = 0.0;
      b = 2.0 * (p0 - 2.0 * p1 + p2);
      c = 2.0 * (p1 - p0);
      return;
    case SegmentKind::Cubic:
      a = 3.0 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3);
      b = 6.0 * (p0 - 2.0 * p1 + p2);
      c = 3.0 * (p1 - p0);
      return;
  }
}

double x_of(Point p) { return p.x; }
double y_of(Point p) { return p.y; }

}  // namespace

Point point_at(const BezierSegment& s, double t) {
  const double u = 1.0 - t;
  const auto& p = s.pts;
  switch (s.kind) {
    case SegmentKind::Line:
      return p[0] * u + p[1] * t;
    case SegmentKind::Quad:
      return p[0] * (u * u) + p[1] * (2.0 * u * t) + p[2] * (t * t);
    case SegmentKind::Cubic:
      return p[0] * (u * u * u) + p[1] * (3.0 * u * u * t) + p[2] * (3.0 * u * t * t) +
             p[3] * (t * t * t);
  }
  return p[0];
}

Point derivative_at(const BezierSegment& s, double t) {
  const double u = 1.0 - t;
  const auto& p = s.pts;
  switch (s.kind) {
    case SegmentKind::Line:
      return p[1] - p[0];
    case SegmentKind::Quad:
      return (p[1] - p[0]) * (2.0 * u) + (p[2] - p[1]) * (2.0 * t);
    case SegmentKind::Cubic:
      return (p[1] - p[0]) * (3.0 * u * u) + (p[2] - p[1]) * (6.0 * u * t) +
             (p[3] - p[2]) * (3.0 * t * t);
  }
  return {};
}

// Differences of control points stand in for the derivative, which vanishes when a control sits on
// the end point. Controls within `zero` of the start are passed over: (0,0), (0,0), (3,4) gives
// (0.6, 0.8). The result is the zero vector when none is far enough away.
Point start_tangent(std::span<const Point> controls, double zero) {
  for (std::size_t k = 1; k < controls.size(); ++k) {
    const Point d = controls[k] - controls.front();
    if (length(d) > zero) return d * (1.0 / length(d));
  }
  return {};
}

Point end_tangent(std::span<const Point> controls, double zero) {
  // The decrement comes after the test, so with four controls the indices compared with the last
  // are 2, 1, 0, and an empty span never enters the loop.
  for (std::size_t k = controls.size(); k-- > 1;) {
    const Point d = controls.back() - controls[k - 1];
    if (length(d) > zero) return d * (1.0 / length(d));
  }
  return {};
}

Point start_tangent(const BezierSegment& s, double zero) {
  return start_tangent(std::span<const Point>(s.pts.data(), s.order() + 1), zero);
}

Point end_tangent(const BezierSegment& s, double zero) {
  return end_tangent(std::span<const Point>(s.pts.data(), s.order() + 1), zero);
}

Point second_derivative_at(const BezierSegment& s, double t) {
  const auto& p = s.pts;
  switch (s.kind) {
    case SegmentKind::Line:
      return {};
    case SegmentKind::Quad:
      return (p[2] - 2.0 * p[1] + p[0]) * 2.0;
    case SegmentKind::Cubic:
      return (p[2] - 2.0 * p[1] + p[0]) * (6.0 * (1.0 - t)) + (p[3] - 2.0 * p[2] + p[1]) * (6.0 * t);
  }
  return {};
}

BezierSegment subsegment(const BezierSegment& s, double t0, double t1) {
  const Point a = point_at(s, t0);
  const Point b = point_at(s, t1);
  const double dt = t1 - t0;
  switch (s.kind) {
    case SegmentKind::Line:
      return BezierSegment::line(a, b);
    case SegmentKind::Quad: {
      // The control point is where the end tangents meet.
      const Point c = a + derivative_at(s, t0) * (dt / 2.0);
      return BezierSegment::quad(a, c, b);
    }
    case SegmentKind::Cubic: {
      // A cubic's end derivative is three times its first control leg, and over the shorter range
      // it shrinks by dt. With t1 below t0, dt is negative and the piece comes out reversed.
      const Point c1 = a + derivative_at(s, t0) * (dt / 3.0);
      const Point c2 = b - derivative_at(s, t1) * (dt / 3.0);
      return BezierSegment::cubic(a, c1, c2, b);
    }
  }
  return s;
}

std::array<BezierSegment, 2> split(const BezierSegment& s, double t) {
  // De Casteljau keeps the shared point and the end points exact.
  const auto& p = s.pts;
  switch (s.kind) {
    case SegmentKind::Line: {
      const Point m = lerp(p[0], p[1], t);
      return {BezierSegment::line(p[0], m), BezierSegment::line(m, p[1])};
    }
    case SegmentKind::Quad: {
      const Point a = lerp(p[0], p[1], t);
      const Point b = lerp(p[1], p[2], t);
      const Point m = lerp(a, b, t);
      return {BezierSegment::quad(p[0], a, m), BezierSegment::quad(m, b, p[2])};
    }
    case SegmentKind::Cubic: {
      const Point a = lerp(p[0], p[1], t);
      const Point b = lerp(p[1], p[2], t);
      const Point c = lerp(p[2], p[3], t);
      const Point ab = lerp(a, b, t);
      const Point bc = lerp(b, c, t);
      const Point m = lerp(ab, bc, t);
      // The halves take the outer edges of the triangle of midpoints, and both use the same m, so
      // they join without a gap.
      return {BezierSegment::cubic(p[0], a, ab, m), BezierSegment::cubic(m, bc, c, p[3])};
    }
  }
  return {s, s};
}

BezierSegment transform(const BezierSegment& s, const Affine& m) {
  BezierSegment r = s;
  // Mapping the control points maps the whole curve, because an affine map preserves the weighted
  // means that define it.
  for (std::size_t i = 0; i <= s.order(); ++i) r.pts[i] = apply(m, s.pts[i]);
  return r;
}

std::vector<double> extrema_params(const BezierSegment& s) {
  std::vector<double> ts;
  double a = 0, b = 0, c = 0;
  derivative_coefficients(s, x_of, a, b, c);
  unit_roots(a, b, c, ts);
  derivative_coefficients(s, y_of, a, b, c);
  unit_roots(a, b, c, ts);
  std::sort(ts.begin(), ts.end());
  // Only exactly equal parameters merge; x and y roots that differ by rounding both stay.
  ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  return ts;
}

// Only points on the curve widen the box, not its controls: (0,0), (50,100), (100,0) peaks at t =
// 0.5, so the top is 50.
Box segment_bounds(const BezierSegment& s) {
  Box box = include(point_box(s.start()), s.end());
  for (double t : extrema_params(s)) box = include(box, point_at(s, t));
  return box;
}

// The integral of (x dy - y dx) / 2 along the segment. One value alone depends on the origin;
// summed round a closed contour it is the enclosed area, positive when counter-clockwise with y
// up.
double signed_area(const BezierSegment& s) {
  const auto& p = s.pts;
  const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
  const double x2 = p[2].x, y2 = p[2].y, x3 = p[3].x, y3 = p[3].y;
  switch (s.kind) {
    case SegmentKind::Line:
      return (x0 * y1 - x1 * y0) / 2.0;
    case SegmentKind::Quad:
      return (x0 * (2 * y1 + y2) + x1 * (2 * y2 - 2 * y0) - x2 * (y0 + 2 * y1)) / 6.0;
    case SegmentKind::Cubic:
      return (x0 * (6 * y1 + 3 * y2 + y3) + x1 * (-6 * y0 + 3 * y2 + 3 * y3) +
              x2 * (-3 * y0 - 3 * y1 + 6 * y3) - x3 * (y0 + 3 * y1 + 6 * y2)) /
             20.0;
  }
  return 0.0;
}

BezierSegment to_cubic(const BezierSegment& s) {
  const auto& p = s.pts;
  switch (s.kind) {
    case SegmentKind::Line:
      return BezierSegment::cubic(p[0], lerp(p[0], p[1], 1.0 / 3.0), lerp(p[0], p[1], 2.0 / 3.0),
                                  p[1]);
    case SegmentKind::Quad:
      // Raising the degree keeps the same curve at every t: x values 0, 30, 90 become 0, 20, 50,
      // 90, and both give 37.5 at t = 0.5.
      return BezierSegment::cubic(p[0], p[0] + (p[1] - p[0]) * (2.0 / 3.0),
                                  p[2] + (p[1] - p[2]) * (2.0 / 3.0), p[2]);
    case SegmentKind::Cubic:
      return s;
  }
  return s;
}

}  // namespace tv
