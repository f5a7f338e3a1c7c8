#pragma once
// Cubic Bézier curves approximated by quadratic splines, as TrueType outlines
// need them: each cubic is cut into n equal parts of its parameter and each
// part drawn by one quadratic, the smallest n whose spline stays within the
// allowed distance of the cubic. The arithmetic follows the compiler's own
// conversion step for step, so that both give the same points to the bit.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "core/geom/point.h"

namespace tv {

// The compiler's default largest distance between a cubic and its spline,
// as a part of the em.
constexpr double quadratic_error_per_em = 0.001;

// More pieces than this and the conversion gives up.
constexpr int max_quadratic_pieces = 100;

// Start, first control, second control, end.
using CubicCurve = std::array<Point, 4>;

// The quadratic spline of `n` pieces drawing `cubic` within `max_error`, as
// n + 2 points: the start, n controls and the end (the on-curve points
// between two pieces are implied midway between their controls); none when
// that many pieces do not stay within it.
std::optional<std::vector<Point>> cubic_spline_of_pieces(const CubicCurve& cubic, int n,
                                                         double max_error);

// The spline of the fewest pieces (up to max_quadratic_pieces) within
// `max_error`; none when even that many do not fit.
std::optional<std::vector<Point>> cubic_to_quadratic(const CubicCurve& cubic, double max_error);

// The same curve of every master converted with one number of pieces, so
// that the splines still interpolate: each curve within its own error
// (`max_errors` holds one per curve). The number grows from one while some
// curve does not fit and every curve is checked at the last one; none when
// no number up to max_quadratic_pieces fits all.
std::optional<std::vector<std::vector<Point>>> cubics_to_quadratics(std::span<const CubicCurve> curves,
                                                                    std::span<const double> max_errors);

}  // namespace tv
