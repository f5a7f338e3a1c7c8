#include "core/geom/cu2qu.h"

#include <cmath>
#include <cstddef>

// Every expression below keeps the order of operations of the compiler's
// conversion: a different grouping moves the last bit of a coordinate and,
// now and then, the rounded point. Built without contracted multiply-adds
// (see core/CMakeLists.txt) for the same reason.

namespace tv {
namespace {

Point divided(Point p, double s) { return {p.x / s, p.y / s}; }

// The curve's powers: a·t³ + b·t² + c·t + d.
struct CubicParameters {
  Point a, b, c, d;
};

CubicParameters cubic_parameters(Point p0, Point p1, Point p2, Point p3) {
  const Point c = (p1 - p0) * 3.0;
  const Point b = (p2 - p1) * 3.0 - c;
  const Point d = p0;
  const Point a = p3 - d - c - b;
  return {a, b, c, d};
}

CubicCurve cubic_points(Point a, Point b, Point c, Point d) {
  const Point p1 = divided(c, 3.0) + d;
  const Point p2 = divided(b + c, 3.0) + p1;
  const Point p3 = a + d + c + b;
  return {d, p1, p2, p3};
}

std::array<CubicCurve, 2> split_in_two(const CubicCurve& p) {
  const Point mid = (p[0] + 3.0 * (p[1] + p[2]) + p[3]) * 0.125;
  const Point deriv3 = (p[3] + p[2] - p[1] - p[0]) * 0.125;
  return {CubicCurve{p[0], (p[0] + p[1]) * 0.5, mid - deriv3, mid},
          CubicCurve{mid, mid + deriv3, (p[2] + p[3]) * 0.5, p[3]}};
}

std::array<CubicCurve, 3> split_in_three(const CubicCurve& p) {
  const double _27 = 1.0 / 27.0;
  const Point mid1 = (8.0 * p[0] + 12.0 * p[1] + 6.0 * p[2] + p[3]) * _27;
  const Point deriv1 = (p[3] + 3.0 * p[2] - 4.0 * p[0]) * _27;
  const Point mid2 = (p[0] + 6.0 * p[1] + 12.0 * p[2] + 8.0 * p[3]) * _27;
  const Point deriv2 = (4.0 * p[3] - 3.0 * p[1] - p[0]) * _27;
  return {CubicCurve{p[0], divided(2.0 * p[0] + p[1], 3.0), mid1 - deriv1, mid1},
          CubicCurve{mid1, mid1 + deriv1, mid2 - deriv2, mid2},
          CubicCurve{mid2, mid2 + deriv2, divided(p[2] + 2.0 * p[3], 3.0), p[3]}};
}

// n parts of equal parameter length; halves and thirds exactly where n
// allows them, as the compiler does.
std::vector<CubicCurve> split_in_pieces(const CubicCurve& p, int n) {
  std::vector<CubicCurve> out;
  out.reserve(static_cast<std::size_t>(n));
  if (n == 2) {
    for (const CubicCurve& c : split_in_two(p)) out.push_back(c);
    return out;
  }
  if (n == 3) {
    for (const CubicCurve& c : split_in_three(p)) out.push_back(c);
    return out;
  }
  if (n == 4 || n == 6) {
    for (const CubicCurve& half : split_in_two(p)) {
      if (n == 4) {
        for (const CubicCurve& c : split_in_two(half)) out.push_back(c);
      } else {
        for (const CubicCurve& c : split_in_three(half)) out.push_back(c);
      }
    }
    return out;
  }
  const CubicParameters k = cubic_parameters(p[0], p[1], p[2], p[3]);
  const double dt = 1.0 / n;
  const double delta_2 = dt * dt;
  const double delta_3 = dt * delta_2;
  for (int i = 0; i < n; ++i) {
    const double t1 = i * dt;
    const double t1_2 = t1 * t1;
    const Point a1 = k.a * delta_3;
    const Point b1 = (3.0 * k.a * t1 + k.b) * delta_2;
    const Point c1 = (2.0 * k.b * t1 + k.c + 3.0 * k.a * t1_2) * dt;
    const Point d1 = k.a * t1 * t1_2 + k.b * t1_2 + k.c * t1 + k.d;
    out.push_back(cubic_points(a1, b1, c1, d1));
  }
  return out;
}

// The control of the quadratic through a cubic's ends, at t between the
// two points its tangents give.
Point approx_control(double t, const CubicCurve& c) {
  return lerp(lerp(c[0], c[1], 1.5), lerp(c[3], c[2], 1.5), t);
}

// Where line ab meets line cd; none when they are parallel.
std::optional<Point> intersection(Point a, Point b, Point c, Point d) {
  const Point ab = b - a;
  const Point cd = d - c;
  const Point p{ab.x * 0.0 - ab.y, ab.x + ab.y * 0.0};  // ab turned a quarter
  const double den = tv::dot(p, cd);
  if (den == 0.0) return std::nullopt;
  const double h = tv::dot(p, a - c) / den;
  return c + cd * h;
}

// Far past what any finite outline needs; only a value that is not a number
// would go deeper, and that is no fit.
constexpr int max_fit_depth = 2000;

// Whether the cubic lies within `tolerance` of the origin (its ends are not
// checked): the controls first, then the halves.
bool fits_inside(Point p0, Point p1, Point p2, Point p3, double tolerance, int depth = 0) {
  if (length(p2) <= tolerance && length(p1) <= tolerance) return true;
  const Point mid = (p0 + 3.0 * (p1 + p2) + p3) * 0.125;
  if (length(mid) > tolerance) return false;
  if (depth >= max_fit_depth) return false;
  const Point deriv3 = (p3 + p2 - p1 - p0) * 0.125;
  return fits_inside(p0, (p0 + p1) * 0.5, mid - deriv3, mid, tolerance, depth + 1) &&
         fits_inside(mid, mid + deriv3, (p2 + p3) * 0.5, p3, tolerance, depth + 1);
}

const double two_thirds = 2.0 / 3.0;

std::optional<std::vector<Point>> single_quadratic(const CubicCurve& cubic, double tolerance) {
  std::optional<Point> q1 = intersection(cubic[0], cubic[1], cubic[2], cubic[3]);
  if (!q1 || std::isnan(q1->y)) return std::nullopt;
  const Point c0 = cubic[0];
  const Point c3 = cubic[3];
  const Point c1 = lerp(c0, *q1, two_thirds);
  const Point c2 = lerp(c3, *q1, two_thirds);
  if (!fits_inside(Point{}, c1 - cubic[1], c2 - cubic[2], Point{}, tolerance)) return std::nullopt;
  return std::vector<Point>{c0, *q1, c3};
}

}  // namespace

std::optional<std::vector<Point>> cubic_spline_of_pieces(const CubicCurve& cubic, int n,
                                                         double tolerance) {
  if (n < 1) return std::nullopt;
  if (n == 1) return single_quadratic(cubic, tolerance);
  const std::vector<CubicCurve> cubics = split_in_pieces(cubic, n);
  CubicCurve next_cubic = cubics[0];
  Point next_q1 = approx_control(0.0, next_cubic);
  Point q2 = cubic[0];
  Point d1{};
  std::vector<Point> spline;
  spline.reserve(static_cast<std::size_t>(n) + 2);
  spline.push_back(cubic[0]);
  spline.push_back(next_q1);
  for (int i = 1; i <= n; ++i) {
    const CubicCurve c = next_cubic;
    const Point q0 = q2;
    const Point q1 = next_q1;
    if (i < n) {
      next_cubic = cubics[static_cast<std::size_t>(i)];
      next_q1 = approx_control(static_cast<double>(i) / static_cast<double>(n - 1), next_cubic);
      spline.push_back(next_q1);
      q2 = (q1 + next_q1) * 0.5;
    } else {
      q2 = c[3];
    }
    const Point d0 = d1;
    d1 = q2 - c[3];
    if (length(d1) > tolerance ||
        !fits_inside(d0, lerp(q0, q1, two_thirds) - c[1], lerp(q2, q1, two_thirds) - c[2], d1,
                     tolerance)) {
      return std::nullopt;
    }
  }
  spline.push_back(cubic[3]);
  return spline;
}

std::optional<std::vector<Point>> cubic_to_quadratic(const CubicCurve& cubic, double max_error) {
  for (int n = 1; n <= max_quadratic_pieces; ++n) {
    if (std::optional<std::vector<Point>> spline = cubic_spline_of_pieces(cubic, n, max_error)) {
      return spline;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::vector<Point>>> cubics_to_quadratics(std::span<const CubicCurve> curves,
                                                                    std::span<const double> max_errors) {
  if (curves.size() != max_errors.size()) return std::nullopt;
  const std::size_t count = curves.size();
  std::vector<std::vector<Point>> splines(count);
  if (count == 0) return splines;
  std::size_t i = 0;
  std::size_t last_i = 0;
  int n = 1;
  while (true) {
    std::optional<std::vector<Point>> spline = cubic_spline_of_pieces(curves[i], n, max_errors[i]);
    if (!spline) {
      if (n == max_quadratic_pieces) return std::nullopt;
      ++n;
      last_i = i;
      continue;
    }
    splines[i] = std::move(*spline);
    i = (i + 1) % count;
    if (i == last_i) return splines;
  }
}

}  // namespace tv
