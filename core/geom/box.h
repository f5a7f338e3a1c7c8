#pragma once
// Axis-aligned boxes: the lowest x and y, then the highest x and y.

#include "core/geom/affine.h"
#include "core/geom/point.h"

namespace tv {

struct Box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  bool operator==(const Box&) const = default;
};

// The box of one point.
inline Box point_box(Point p) { return {p.x, p.y, p.x, p.y}; }

// The smallest box holding both; on each side a value that is not a number
// gives way to the other one.
Box join(const Box& a, const Box& b);

// The smallest box holding `b` and `p`, with the same rule for non-numbers.
Box include(const Box& b, Point p);

// The box of the four corners of `b` mapped by `m`.
Box transform_box(const Affine& m, const Box& b);

// Every side moved outwards by `amount`.
Box inflate(const Box& b, double amount);

}  // namespace tv
