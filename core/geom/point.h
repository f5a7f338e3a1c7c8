#pragma once
// Points of outlines: font units, y pointing up, double precision.

#include <cmath>

namespace tv {

struct Point {
  double x = 0.0;
  double y = 0.0;

  bool operator==(const Point&) const = default;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator-(Point a) { return {-a.x, -a.y}; }
  friend Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
  friend Point operator*(double s, Point a) { return {a.x * s, a.y * s}; }
};

inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
// The z of the 3-D cross product: positive when b turns left of a.
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double length(Point a) { return std::hypot(a.x, a.y); }
inline Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }
// The unit vector along v; the zero vector when v is shorter than `zero`,
// whose direction is rounding's noise.
inline Point unit_or_zero(Point v, double zero = 1e-12) {
  const double l = length(v);
  return l > zero ? v * (1.0 / l) : Point{0.0, 0.0};
}

}  // namespace tv
