#include "core/geom/box.h"

#include <cmath>

namespace tv {
namespace {

// std::min and std::max keep their first argument when the other is NaN; a
// side must rather take whichever of the two is a number.
double low(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

double high(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

}  // namespace

Box join(const Box& a, const Box& b) {
  return {low(a.x0, b.x0), low(a.y0, b.y0), high(a.x1, b.x1), high(a.y1, b.y1)};
}

Box include(const Box& b, Point p) { return join(b, point_box(p)); }

Box transform_box(const Affine& m, const Box& b) {
  Box r = point_box(apply(m, {b.x0, b.y0}));
  r = include(r, apply(m, {b.x1, b.y0}));
  r = include(r, apply(m, {b.x0, b.y1}));
  r = include(r, apply(m, {b.x1, b.y1}));
  return r;
}

Box inflate(const Box& b, double amount) {
  return {b.x0 - amount, b.y0 - amount, b.x1 + amount, b.y1 + amount};
}

}  // namespace tv
