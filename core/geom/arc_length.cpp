#include "core/geom/arc_length.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {
namespace {

double net_length(const BezierSegment& s) {
  double sum = 0.0;
  for (std::size_t i = 0; i < s.order(); ++i) sum += length(s.pts[i + 1] - s.pts[i]);
  return sum;
}

// The curve lies between its chord and its control net; once the two agree
// to the accuracy, a weighted mean of them is far closer than either.
double measure(const BezierSegment& s, double accuracy, int depth) {
  const double chord = length(s.end() - s.start());
  const double net = net_length(s);
  if (net - chord <= accuracy || depth >= 24) {
    const double k = static_cast<double>(s.order());
    return (2.0 * chord + (k - 1.0) * net) / (k + 1.0);
  }
  const auto halves = split(s, 0.5);
  return measure(halves[0], accuracy * 0.5, depth + 1) +
         measure(halves[1], accuracy * 0.5, depth + 1);
}

}  // namespace

double arc_length(const BezierSegment& s, double accuracy) {
  if (s.kind == SegmentKind::Line) return length(s.end() - s.start());
  // A point that is not a number would halve the curve to the last depth
  // for nothing; the length of such a curve is not a number either.
  const double net = net_length(s);
  if (!std::isfinite(net)) return std::numeric_limits<double>::quiet_NaN();
  // Far beyond any glyph, an absolute accuracy of a fraction of a unit
  // would cost thousands of halvings; a millionth of the length is plenty.
  return measure(s, std::max({accuracy, 1e-9, net * 1e-6}), 0);
}

double arc_length_to(const BezierSegment& s, double t, double accuracy) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return arc_length(s, accuracy);
  return arc_length(subsegment(s, 0.0, t), accuracy);
}

}  // namespace tv
