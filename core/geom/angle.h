#pragma once
// The angle between two directions.

#include <cmath>

#include "core/geom/point.h"

namespace tv {

// The angle in radians between directions a and b: 0 when they point the
// same way, π when they point opposite ways, whatever their lengths. Read
// from the cross and dot products together, so that it keeps its precision
// near 0 and π where the arc cosine of the dot product loses half its
// digits. 0 when either vector is shorter than `zero`: a vanishing
// direction makes no turn.
inline double angle_between(Point a, Point b, double zero = 1e-9) {
  if (length(a) < zero || length(b) < zero) return 0.0;
  return std::atan2(std::abs(cross(a, b)), dot(a, b));
}

// The same angle signed: positive where b turns left of a (counter-
// clockwise), negative where it turns right.
inline double signed_angle_between(Point a, Point b, double zero = 1e-9) {
  if (length(a) < zero || length(b) < zero) return 0.0;
  return std::atan2(cross(a, b), dot(a, b));
}

}  // namespace tv
